nolvi_e2e_test(login_page_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginPageE2eTest.cpp)
