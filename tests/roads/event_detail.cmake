# An event's detail page: its filling by kind and state, the countdown and refresh, sign-up with
# its confirmation, leave, cancel, share and join, over the scripted web API and gateway.
nolvi_test(event_detail_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventDetailTest.cpp
    LIBS nolvi_testing)
# The demo's event detail step on the scripted web API: which race it signs up to, which
# finished one it shows, and what it says when something is missing.
if(TARGET nolvi_qt)
    file(GLOB NOLVI_TOUR_WALK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/walk/*.cpp)
    nolvi_test(event_detail_tour_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventDetailTourTest.cpp ${NOLVI_TOUR_WALK_SOURCES}
        LIBS nolvi_testing nolvi_e2e)
endif()
