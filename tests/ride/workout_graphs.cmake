# The workout graphs: bars from their template with the FTP line and power labels, and the
# texture painted once per workout for list rows, both scaled to their rectangle and the FTP.
nolvi_test(workout_graph_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkoutGraphTest.cpp
    LIBS nolvi_testing)
# Both graphs of an hour's workout on a canvas of their own, painted by the Qt renderer (written
# under the build folder), with colours, labels and the texture's pixels checked.
if(TARGET nolvi_qt)
    nolvi_test(workout_graph_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkoutGraphSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(workout_graph_snapshot_tests PRIVATE
        NOLVI_WORKOUT_GRAPH_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/workout-graph-snapshots")
endif()
