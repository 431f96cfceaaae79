# A full redraw of the elevation profile and the route map from a 10,000-node file (sampling,
# colours, labels, the Qt paint of the view) against a plain polyline of the same points, in the
# same run.
nolvi_bench(road_views_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadViewsBench.cpp
    LIBS nolvi_testing nolvi_qt Qt6::Gui)
