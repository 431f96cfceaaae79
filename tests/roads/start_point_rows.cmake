# The roads page's start-point rows: their fills, arrow, flag and W/kg, the choice, and their
# numbered markers on the three elevation views, over the scripted web API and gateway.
nolvi_test(start_point_rows_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartPointRowsTest.cpp
    LIBS nolvi_testing)
# Pictures of the rows with their markers over a drawn profile, painted by the Qt renderer
# (written under the build folder), every row text measured against its box.
if(TARGET nolvi_qt)
    nolvi_test(start_point_rows_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartPointRowsSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(start_point_rows_snapshot_tests PRIVATE
        NOLVI_ROWS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/rows-snapshots")
endif()
