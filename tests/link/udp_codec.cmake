# The road server's UDP datagrams: the sensor and keep-alive packets the phone sends, and the
# rider-data packets it reads.
nolvi_test(udp_codec_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/UdpCodecTest.cpp
    LIBS nolvi_testing)
