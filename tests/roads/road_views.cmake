# The elevation profile, the route map and their numbered markers, drawn from node lists put in
# the roads page's node cache.
nolvi_test(road_views_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ElevationRendererTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RouteMapTest.cpp
    LIBS nolvi_testing)
