# The developer's screenshot run.
nolvi_test(screenshot_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScreenShotTakerTest.cpp
    LIBS nolvi_testing)
