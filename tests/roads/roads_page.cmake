# The roads page: showing started roads, the start-point lists and fly-overs, the riders poll,
# the start-ride check and starting or resuming a ride, over the scripted web API and gateway.
nolvi_test(roads_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadsPageTest.cpp
    LIBS nolvi_testing)
