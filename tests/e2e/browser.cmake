# The dashboard's activity browser over real HTTP against the simulator's event calendar.
nolvi_e2e_test(browser_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserE2eTest.cpp)
target_include_directories(browser_e2e_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
