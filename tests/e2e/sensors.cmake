nolvi_e2e_test(sensors_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/SensorsE2eTest.cpp)
