nolvi_test(web_nodes_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebNodesTest.cpp
    LIBS nolvi_core nolvi_testing)
