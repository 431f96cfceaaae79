# The Orvane roads pages: the library and its sorts, a road's detail page, the edit form with
# its country, share, import and delete, over the scripted web API and gateway.
nolvi_test(orvane_roads_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrvaneRoadsTest.cpp
    LIBS nolvi_testing)
# The demo's Orvane roads step on the scripted web API: what it taps, sends and says.
if(TARGET nolvi_qt)
    file(GLOB NOLVI_ORVANE_WALK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/walk/*.cpp)
    nolvi_test(orvane_tour_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrvaneTourTest.cpp ${NOLVI_ORVANE_WALK_SOURCES}
        LIBS nolvi_testing nolvi_e2e)
endif()
