nolvi_test(engine_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineTest.cpp
    LIBS nolvi_platform)
