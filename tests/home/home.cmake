# The dashboard: its banner, community feed, online riders, joining a rider and the rider page,
# over the scripted web API and gateway.
nolvi_test(home_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HomeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OnlineRidersTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/HomeRowsTest.cpp
    LIBS nolvi_testing)
