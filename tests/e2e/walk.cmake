# The steps of the demo and the walk-through (src/walk), against the simulator.
file(GLOB NOLVI_WALK_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/walk/*.cpp)
nolvi_e2e_test(walk_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WalkE2eTest.cpp ${NOLVI_WALK_TEST_SOURCES})
