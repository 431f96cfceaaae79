nolvi_test(http_exchange_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HttpExchangeTest.cpp
    LIBS nolvi_testing)
