# The roads page's start-point rows: their fills, arrow, flag and W/kg, the choice, and their
# numbered markers on the three elevation views, over the scripted web API and gateway.
nolvi_test(start_point_rows_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartPointRowsTest.cpp
    LIBS nolvi_testing)
