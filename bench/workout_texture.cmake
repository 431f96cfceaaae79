# A workout's graph texture for a list row (whole-pixel bars and the pixel fill) against filling
# the same buffer with one colour, in one run.
nolvi_bench(workout_texture_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkoutTextureBench.cpp
    LIBS nolvi_testing)
