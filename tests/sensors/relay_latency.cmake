# From a sensor's notification to its UDP packet, on the virtual clock.
nolvi_test(relay_latency_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RelayLatencyTest.cpp
    LIBS nolvi_testing)
