# An Orvane road's actions: the quick ride's form, its readiness poll and RIDE NOW, scheduling an
# event on the road, over the scripted web API and gateway.
nolvi_test(quick_ride_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickRideTest.cpp
    LIBS nolvi_testing)
