# The websocket link base: connect, send queue, received list, ping, focus filter; and its
# platform pieces (pool timers, send ends of the Qt websocket).
nolvi_test(link_base_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LinkBaseTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/LinkPlatformQtTest.cpp
            ${PROJECT_SOURCE_DIR}/tests/qt/QtTestApp.cpp
    LIBS nolvi_testing nolvi_qt Qt6::Network Qt6::WebSockets)
target_include_directories(link_base_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/qt)
