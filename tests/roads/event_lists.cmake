# The event lists: the activity list, the events list with its countdowns, the featured tile, an
# event's results and sign-ups, and the shared list record's fetches, over the scripted web API.
nolvi_test(event_lists_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActivityListTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/EventsListTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/KeptRowsListTest.cpp
    LIBS nolvi_testing)
# Pictures of the lists' rows filled with realistic events, painted by the Qt renderer (written
# under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(event_lists_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventListsSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(event_lists_snapshot_tests PRIVATE
        NOLVI_EVENT_LISTS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/event-lists-snapshots")
endif()
