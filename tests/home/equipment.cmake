# The equipment pages: the equipped gear, the owned items with their paging and sorts, an
# item's detail and its equip, and the avatar change, over the scripted web API.
nolvi_test(equipment_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EquipmentTest.cpp
    LIBS nolvi_testing)
