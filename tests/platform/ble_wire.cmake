nolvi_test(ble_wire_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/BleWireTest.cpp
    LIBS nolvi_platform)
