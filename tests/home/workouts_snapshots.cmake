# Pictures of the workouts home, its uploads tab and a workout's detail page, painted by the Qt
# renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(workouts_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkoutsSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(workouts_snapshot_tests PRIVATE
        NOLVI_WORKOUTS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/workouts-snapshots")
endif()
