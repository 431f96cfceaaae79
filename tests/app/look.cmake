# The look's own rules on every page built: texts fit their boxes by the renderer's font
# metrics, controls are touch-sized, every sprite has a glyph (painted by the Qt renderer).
if(TARGET nolvi_qt)
    nolvi_test(look_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/LookTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(look_tests PRIVATE
        NOLVI_LOOK_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/look-snapshots")
endif()
