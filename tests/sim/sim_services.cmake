# The web API's outside services: link states, link pages and removal addresses.
nolvi_test(sim_services_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/WebApiServicesTest.cpp
    LIBS nolvi_sim Qt6::Network Qt6::WebSockets
)
