nolvi_e2e_test(road_carousel_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadCarouselE2eTest.cpp)
