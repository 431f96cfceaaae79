# Sensor sources and status text, the silence rule, the trainer command and the hand-over to
# the background relay, on the virtual clock.
nolvi_test(sources_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SourcesTest.cpp
    LIBS nolvi_testing)
