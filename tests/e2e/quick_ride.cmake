# An Orvane road's actions against the simulator over real HTTP: a quick ride announced and
# ridden on the simulated Screen App, and a race scheduled on the road.
nolvi_e2e_test(quick_ride_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickRideE2eTest.cpp)
