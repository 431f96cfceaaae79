# Pictures of the interval list in a workout ride and of the ERG button in both states, painted
# by the Qt renderer (written under the build folder), with colours, contrast and text fit checked.
if(TARGET nolvi_qt)
    nolvi_test(interval_list_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/IntervalListSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(interval_list_snapshot_tests PRIVATE
        NOLVI_INTERVAL_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/interval-snapshots")
endif()
