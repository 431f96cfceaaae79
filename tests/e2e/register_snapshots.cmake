# Pictures of the registration page with the simulator's field errors (written under the build
# folder).
nolvi_e2e_test(register_snapshot_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegisterSnapshotE2eTest.cpp)
target_compile_definitions(register_snapshot_e2e_tests PRIVATE
    NOLVI_REGISTER_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/register-snapshots")
