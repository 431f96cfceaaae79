# The simulator's stored rider preferences ("app-config") over real HTTP.
nolvi_test(sim_prefs_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/PrefsSimTest.cpp
    LIBS nolvi_sim Qt6::Network
)
