# Organising events and the Orvane roads: the roads offered, POST "race", the libraries, share
# codes, the second demo account and their hooks.
nolvi_test(sim_organize_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/OrvaneSimTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/OrganizeSimTest.cpp
    LIBS nolvi_sim Qt6::Network Qt6::WebSockets
)
