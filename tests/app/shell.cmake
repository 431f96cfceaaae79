nolvi_test(shell_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellPagesTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ShellFrameTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ShellPopupsTest.cpp
    LIBS nolvi_testing)

# A picture of the shell, painted by the Qt renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(shell_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShellSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(shell_snapshot_tests PRIVATE
        NOLVI_SHELL_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/shell-snapshots")
endif()
