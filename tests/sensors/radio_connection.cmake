# The registry's connect and disconnect sequences on the simulator's virtual radio.
nolvi_test(radio_connection_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RadioConnectionTest.cpp
    LIBS nolvi_testing nolvi_sim)
