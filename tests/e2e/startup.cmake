nolvi_e2e_test(startup_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartupE2eTest.cpp)
