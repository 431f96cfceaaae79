# One refresh of the riders list with 100 riders (merge, loop order, list update) against a copy
# and stable sort of the same 100 records.
nolvi_bench(riders_refresh_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RidersRefreshBench.cpp
    LIBS nolvi_testing)
