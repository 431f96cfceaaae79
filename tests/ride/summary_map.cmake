# The summary's route map and elevation profile of the ride's road, and the marks of where the
# rider ended on them.
nolvi_test(summary_map_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SummaryMapTest.cpp
    LIBS nolvi_testing)
# A picture of the summary's route card with its end markers, painted by the Qt renderer
# (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(summary_map_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/SummaryMapSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(summary_map_snapshot_tests PRIVATE
        NOLVI_SUMMARY_MAP_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/summary-map-snapshots")
endif()
