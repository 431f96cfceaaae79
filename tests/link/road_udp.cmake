# The road-server UDP link: joining, pings and keep-alives, the receive thread and its queue,
# the hand-over of rider data, the sensor relay and the watchdog, on the virtual clock; and the
# platform's UDP socket.
nolvi_test(road_udp_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadUdpTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RoadUdpQtTest.cpp
    LIBS nolvi_testing nolvi_qt)
