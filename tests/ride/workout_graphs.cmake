# The workout graphs: bars from their template with the FTP line and power labels, and the
# texture painted once per workout for list rows, both scaled to their rectangle and the FTP.
nolvi_test(workout_graph_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkoutGraphTest.cpp
    LIBS nolvi_testing)
