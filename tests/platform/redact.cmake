nolvi_test(redact_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RedactTest.cpp
    LIBS nolvi_platform)
