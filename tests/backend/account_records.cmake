nolvi_test(account_records_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccountRecordsTest.cpp
    LIBS nolvi_platform nolvi_testing)
