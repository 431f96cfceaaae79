# Pictures of the roads page with a road shown and its start-point panel raised, painted by the
# Qt renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(roads_page_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadsPageSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(roads_page_snapshot_tests PRIVATE
        NOLVI_ROADS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/roads-snapshots")
endif()
