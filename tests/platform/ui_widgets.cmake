nolvi_test(ui_widgets_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/UiWidgetsTest.cpp
    LIBS nolvi_platform)
