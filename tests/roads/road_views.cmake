# The elevation profile, the route map and their numbered markers, drawn from node lists put in
# the roads page's node cache.
nolvi_test(road_views_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ElevationRendererTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RouteMapTest.cpp
    LIBS nolvi_testing)
# Pictures of the road views from the simulator's node files, painted by the Qt renderer
# (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(road_views_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadViewsSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt nolvi_sim Qt6::Gui)
    target_compile_definitions(road_views_snapshot_tests PRIVATE
        NOLVI_ROAD_VIEWS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/road-views-snapshots")
endif()
