nolvi_test(gateway_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/GatewayTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/CommandsTest.cpp
    LIBS nolvi_testing)
