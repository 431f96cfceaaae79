nolvi_e2e_test(road_link_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadLinkE2eTest.cpp)
