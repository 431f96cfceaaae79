# The fitness machine trainer: its parsers and commands, the driver's control of a trainer on a
# scripted plug-in, and the self-test.
nolvi_test(ftms_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtmsTest.cpp
    LIBS nolvi_testing)
