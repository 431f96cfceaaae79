nolvi_test(url_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/UrlTest.cpp
    LIBS nolvi_platform)
