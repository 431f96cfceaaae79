# What one run of the app owns and how it ends.
nolvi_test(app_lifetime_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppLifetimeTest.cpp
    LIBS nolvi_testing)
