# The small widgets pages attach to their controls.
nolvi_test(small_widgets_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmallWidgetsTest.cpp
    LIBS nolvi_testing)
