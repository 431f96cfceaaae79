# The simulator's dashboard world (feed, riders online) over real HTTP.
nolvi_test(sim_home_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/HomeSimTest.cpp
    LIBS nolvi_sim Qt6::Network
)
