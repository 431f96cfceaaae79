# Pictures of the roads page's road carousel with the roads' banners, at rest and mid-swipe,
# painted by the Qt renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(road_carousel_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadCarouselSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(road_carousel_snapshot_tests PRIVATE
        NOLVI_CAROUSEL_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/road-carousel-snapshots")
endif()
