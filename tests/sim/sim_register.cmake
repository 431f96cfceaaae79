# The simulator's account registration.
nolvi_test(sim_register_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/SimRegisterTest.cpp
    LIBS nolvi_sim Qt6::Network Qt6::WebSockets
)
