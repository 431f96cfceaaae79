# The walk-through's ride history step alone, against the simulator.
file(GLOB NOLVI_HISTORY_TOUR_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/walk/*.cpp)
nolvi_e2e_test(history_tour_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HistoryTourE2eTest.cpp ${NOLVI_HISTORY_TOUR_SOURCES})
