nolvi_test(road_ws_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadSocketTest.cpp
    LIBS nolvi_testing)
