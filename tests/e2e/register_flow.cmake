# The demo's and the walk's registration flow on its own, against the simulator.
file(GLOB NOLVI_REGISTER_FLOW_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/walk/*.cpp)
nolvi_e2e_test(register_flow_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegisterFlowE2eTest.cpp ${NOLVI_REGISTER_FLOW_SOURCES})
