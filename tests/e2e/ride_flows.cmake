nolvi_e2e_test(ride_flows_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RideFlowsE2eTest.cpp)
