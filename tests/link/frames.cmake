# Command frames: names, builders, and reading a received message.
nolvi_test(frames_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FramesTest.cpp
    LIBS nolvi_core nolvi_testing)
