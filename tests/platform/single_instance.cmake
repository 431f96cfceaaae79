nolvi_test(single_instance_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SingleInstanceTest.cpp
    LIBS nolvi_platform)
