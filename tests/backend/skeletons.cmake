nolvi_test(skeletons_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkeletonsTest.cpp
    LIBS nolvi_testing)
