# The riding page's list of the riders near the user: merging the road server's riders and
# names, the loop, road and race orders, the rows and their update in place, following the own
# row and the drag pause, the elimination button, the hand-over to a workout.
nolvi_test(riders_list_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RidersListTest.cpp
    LIBS nolvi_testing)
