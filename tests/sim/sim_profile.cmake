# The account world's countries and the profile form's checks.
nolvi_test(sim_profile_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/SimProfileTest.cpp
    LIBS nolvi_sim Qt6::Network Qt6::WebSockets
)
