# The simulator's rides: history pages, totals, one ride's summary, e-mail, deletion, uploads.
nolvi_test(sim_rides_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/SimRidesTest.cpp
    LIBS nolvi_sim Qt6::Network Qt6::WebSockets
)
