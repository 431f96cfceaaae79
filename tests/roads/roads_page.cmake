# The roads page: showing started roads, the start-point lists and fly-overs, the riders poll,
# the start-ride check and starting or resuming a ride, over the scripted web API and gateway.
nolvi_test(roads_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadsPageTest.cpp
    LIBS nolvi_testing)
# The developer test panel's older road list: its cards, ride and end-ride buttons.
nolvi_test(older_road_list_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OlderRoadListTest.cpp
    LIBS nolvi_testing)
