# Rider bookkeeping: merging the road server's rider data, the user's own rider and what it
# feeds (resume point, trainer slope, Screen App sensor values), forgetting riders.
nolvi_test(ride_manager_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RideManagerTest.cpp
    LIBS nolvi_testing)
