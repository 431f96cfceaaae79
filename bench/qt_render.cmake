# The Qt renderer painting a full screen of the app's kind of nodes.
nolvi_bench(qt_render_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtRenderBench.cpp
    LIBS nolvi_qt Qt6::Gui)
# An unchanged page in a window: repaint on change against repaint every frame, in one run.
nolvi_bench(window_idle_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowIdleBench.cpp
    LIBS nolvi_qt nolvi_core nolvi_sim Qt6::Widgets)
