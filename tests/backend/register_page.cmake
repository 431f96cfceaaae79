nolvi_test(register_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegisterPageTest.cpp
    LIBS nolvi_testing)
