# The profile page and the details form against the simulator; the walk's visit of them needs
# the walk's sources.
file(GLOB NOLVI_PROFILE_WALK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/walk/*.cpp)
nolvi_e2e_test(profile_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProfileE2eTest.cpp ${NOLVI_PROFILE_WALK_SOURCES})
# Pictures of the profile page and the details form with the simulator's content (written under
# the build folder).
nolvi_e2e_test(profile_snapshot_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProfileSnapshotE2eTest.cpp)
target_compile_definitions(profile_snapshot_e2e_tests PRIVATE
    NOLVI_PROFILE_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/profile-snapshots")
