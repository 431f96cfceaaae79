nolvi_bench(engine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineTickBench.cpp LIBS nolvi_platform)
