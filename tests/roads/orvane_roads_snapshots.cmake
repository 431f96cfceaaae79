# Pictures of the Orvane roads pages: the library, its upload section, a road's detail page and
# the edit form, painted by the Qt renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(orvane_roads_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrvaneRoadsSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(orvane_roads_snapshot_tests PRIVATE
        NOLVI_ORVANE_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/orvane-snapshots")
endif()
