# The web API client against the simulator over real HTTP on loopback.
nolvi_e2e_test(api_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ApiE2eTest.cpp)
