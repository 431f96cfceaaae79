# The side menu, its items and the input widgets, driven through the scene.
nolvi_test(sidepanel_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SidePanelTest.cpp
    LIBS nolvi_testing)

# A picture of the open side menu, painted by the Qt renderer (next to the shell's pictures).
if(TARGET nolvi_qt)
    nolvi_test(sidepanel_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/SidePanelSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(sidepanel_snapshot_tests PRIVATE
        NOLVI_SHELL_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/shell-snapshots")
endif()
