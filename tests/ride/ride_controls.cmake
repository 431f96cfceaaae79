# The riding page's remote controls: cameras and the look behind, the display toggles and name
# tags, the trainer intensity, turning, waving, the sub-pages and help pages, the sensor buttons
# with their lists, and the chat's keyboard step.
nolvi_test(ride_controls_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RideControlsTest.cpp
    LIBS nolvi_testing)
# Pictures of the camera and display pages and of the remote controls in a ride, painted by the
# Qt renderer (written under the build folder), every shown text measured against its box.
if(TARGET nolvi_qt)
    nolvi_test(ride_controls_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RideControlsSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(ride_controls_snapshot_tests PRIVATE
        NOLVI_RIDE_CONTROLS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/ride-controls-snapshots")
endif()
