# Pictures of the riding page before a ride (its first screen and its sensor lists) and in a
# ride, painted by the Qt renderer (written under the build folder), with every text measured
# against its box.
if(TARGET nolvi_qt)
    nolvi_test(riding_page_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RidingPageSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(riding_page_snapshot_tests PRIVATE
        NOLVI_RIDING_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/riding-snapshots")
endif()
