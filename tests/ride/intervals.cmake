# The workout ride: the workout player's slots and steps, the interval list with its rows,
# results and buttons, the ERG target and button, and the Screen App's workout frames.
nolvi_test(interval_list_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IntervalListTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/WorkoutPlayerTest.cpp
    LIBS nolvi_testing)
