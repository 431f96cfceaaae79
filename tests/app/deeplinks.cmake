nolvi_test(deeplinks_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeepLinksTest.cpp
    LIBS nolvi_testing)
