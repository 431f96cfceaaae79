# The roads page's carousel of the started roads: its cards and banners, following the shown
# road, swipes that show another road, and replies that belong to an earlier fill.
nolvi_test(road_carousel_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadCarouselTest.cpp
    LIBS nolvi_testing)
