# An event's detail page against the simulator over real HTTP: sign-up kept across a new start,
# leave, the organiser's cancel and joining the running group ride.
nolvi_e2e_test(event_detail_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventDetailE2eTest.cpp)
