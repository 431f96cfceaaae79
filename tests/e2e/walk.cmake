# The steps of the demo and the walk-through (src/walk), against the simulator.
nolvi_e2e_test(walk_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WalkE2eTest.cpp ${PROJECT_SOURCE_DIR}/src/walk/Walk.cpp
            ${PROJECT_SOURCE_DIR}/src/walk/Demo.cpp ${PROJECT_SOURCE_DIR}/src/walk/Status.cpp)
