nolvi_test(record_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecordTest.cpp
    LIBS nolvi_platform)
