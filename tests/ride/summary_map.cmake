# The summary's route map and elevation profile of the ride's road, and the marks of where the
# rider ended on them.
nolvi_test(summary_map_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SummaryMapTest.cpp
    LIBS nolvi_testing)
