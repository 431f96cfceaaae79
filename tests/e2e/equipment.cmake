# The equipment pages against the simulator: an equipped helmet a new app shows, the avatar
# change, an equip never answered.
nolvi_e2e_test(equipment_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EquipmentE2eTest.cpp)
# Pictures of the four equipment pages with the simulator's content (under the build folder).
nolvi_e2e_test(equipment_snapshot_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EquipmentSnapshotE2eTest.cpp)
target_compile_definitions(equipment_snapshot_e2e_tests PRIVATE
    NOLVI_EQUIPMENT_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/equipment-snapshots")
