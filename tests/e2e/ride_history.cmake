# The ride history over real HTTP against the simulator's rides.
nolvi_e2e_test(ride_history_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RideHistoryE2eTest.cpp)
# A picture of the ride history with the simulator's rides (written under the build folder).
nolvi_e2e_test(ride_history_snapshot_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RideHistorySnapshotTest.cpp)
target_include_directories(ride_history_snapshot_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(ride_history_snapshot_tests PRIVATE
    NOLVI_HISTORY_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/ride-history-snapshots")
