# The raw-TCP transport over loopback and the standalone road-link controller.
nolvi_test(raw_tcp_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RawTcpTest.cpp
    LIBS nolvi_testing nolvi_qt)
