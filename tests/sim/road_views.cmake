nolvi_test(sim_road_views_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/RoadViewsSimTest.cpp
    LIBS nolvi_sim Qt6::Network Qt6::WebSockets
)
