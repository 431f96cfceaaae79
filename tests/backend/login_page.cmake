nolvi_test(login_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginPageTest.cpp
    LIBS nolvi_testing)
