# The event lists: the activity list, the events list with its countdowns, the featured tile, an
# event's results and sign-ups, and the shared list record's fetches, over the scripted web API.
nolvi_test(event_lists_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActivityListTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/EventsListTest.cpp
    LIBS nolvi_testing)
