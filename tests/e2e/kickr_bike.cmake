# The bike's buttons and gears reach the simulated Screen App through the gateway.
nolvi_e2e_test(kickr_bike_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/KickrBikeE2eTest.cpp)
