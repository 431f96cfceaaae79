nolvi_test(web_cache_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebCacheTest.cpp
    LIBS nolvi_core nolvi_testing)
