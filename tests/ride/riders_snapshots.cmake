# A picture of the riders list in a ride among named riders, painted by the Qt renderer (written
# under the build folder), with its texts measured against their boxes.
if(TARGET nolvi_qt)
    nolvi_test(riders_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RidersSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(riders_snapshot_tests PRIVATE
        NOLVI_RIDERS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/riders-snapshots")
endif()
