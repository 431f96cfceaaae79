# The pooled lists: rows per record, the start position, the drop-down over the canvas.
nolvi_test(pooled_lists_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PooledListsTest.cpp
    LIBS nolvi_testing)
