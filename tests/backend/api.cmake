nolvi_test(api_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ApiCallTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ApiHeadersTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/ApiServersTest.cpp
    LIBS nolvi_testing)
