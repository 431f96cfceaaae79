# The BLE plug-in boundary: the wrapper's plug-in calls, the receiver's messages, base64.
nolvi_test(ble_boundary_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/BleBoundaryTest.cpp
    LIBS nolvi_testing)
