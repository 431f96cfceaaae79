nolvi_test(login_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginTest.cpp
    LIBS nolvi_testing)
