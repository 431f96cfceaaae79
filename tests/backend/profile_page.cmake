nolvi_test(profile_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProfilePageTest.cpp
    LIBS nolvi_testing)
