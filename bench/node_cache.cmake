# A cached node file of a 100 km road (about 20 MB) loaded through the app: the main thread's
# longest frame and the peak memory of the load, against a plain read of the file on the main
# thread and the whole-document parse of the same bytes, in the same run.
find_package(simdjson REQUIRED)
nolvi_bench(node_cache_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/NodeCacheBench.cpp
    LIBS nolvi_testing simdjson::simdjson)
