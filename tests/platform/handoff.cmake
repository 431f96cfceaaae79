nolvi_test(handoff_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HandoffTest.cpp
    LIBS nolvi_platform)
