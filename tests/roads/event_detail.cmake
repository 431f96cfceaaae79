# An event's detail page: its filling by kind and state, the countdown and refresh, sign-up with
# its confirmation, leave, cancel, share and join, over the scripted web API and gateway.
nolvi_test(event_detail_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventDetailTest.cpp
    LIBS nolvi_testing)
