# The sensor contract: the silence rule, the UUID and field readers.
nolvi_test(sensors_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorBaseTest.cpp
    LIBS nolvi_testing)
