# The Qt renderer painting a full screen of the app's kind of nodes.
nolvi_bench(qt_render_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtRenderBench.cpp
    LIBS nolvi_qt Qt6::Gui)
