# The demo's quick-ride step on the scripted web API and gateway: the ride created, announced
# and started, and what stops it.
if(TARGET nolvi_qt)
    file(GLOB NOLVI_QUICK_RIDE_WALK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/walk/*.cpp)
    nolvi_test(quick_ride_tour_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickRideTourTest.cpp ${NOLVI_QUICK_RIDE_WALK_SOURCES}
        LIBS nolvi_testing nolvi_e2e)
endif()
