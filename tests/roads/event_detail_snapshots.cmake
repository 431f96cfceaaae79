# Pictures of an event's detail page: an upcoming race, a finished one with its results and a
# group ride with its workout, painted by the Qt renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(event_detail_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventDetailSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(event_detail_snapshot_tests PRIVATE
        NOLVI_EVENT_DETAIL_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/event-detail-snapshots")
endif()
