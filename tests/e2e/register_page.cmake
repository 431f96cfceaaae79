nolvi_e2e_test(register_page_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegisterPageE2eTest.cpp)
