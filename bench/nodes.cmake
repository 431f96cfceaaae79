# The node-file reader against bare simdjson and nlohmann on the same bytes.
find_package(simdjson REQUIRED)
nolvi_bench(nodes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/NodesBench.cpp
    LIBS nolvi_core simdjson::simdjson nlohmann_json::nlohmann_json)
