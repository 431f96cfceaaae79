# One frame of a ride with 100 riders (detection, live labels, relay, hand-over and merge)
# against an idle frame of the same app.
nolvi_bench(riding_frame_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RidingFrameBench.cpp LIBS nolvi_testing)
