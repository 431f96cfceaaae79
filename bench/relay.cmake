# One tick of the sensor relay (sources, decision tree, encode, queue, send) against a frame.
nolvi_bench(relay_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RelayBench.cpp LIBS nolvi_testing)
