nolvi_e2e_test(login_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginE2eTest.cpp)
