# The riding page's remote controls: cameras and the look behind, the display toggles and name
# tags, the trainer intensity, turning, waving, the sub-pages and help pages, the sensor buttons
# with their lists, and the chat's keyboard step.
nolvi_test(ride_controls_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RideControlsTest.cpp
    LIBS nolvi_testing)
