# Decoding a rider-data datagram against a copy of its bytes, and merging it into short and
# long rider lists.
nolvi_bench(udp_codec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/UdpCodecBench.cpp
    LIBS nolvi_testing)
