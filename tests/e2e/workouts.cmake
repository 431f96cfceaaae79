# The workouts library against the simulator over real HTTP: a workout started at the hardest
# intensity reaches the simulated Screen App with its scaled intervals.
nolvi_e2e_test(workouts_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkoutsE2eTest.cpp)
