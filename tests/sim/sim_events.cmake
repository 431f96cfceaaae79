# The races and group rides: calendar, lists, detail, sign-ups, race parameters and hooks.
nolvi_test(sim_events_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/EventsSimTest.cpp
    LIBS nolvi_sim Qt6::Network Qt6::WebSockets
)
