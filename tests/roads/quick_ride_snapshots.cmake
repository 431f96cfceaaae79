# Pictures of an Orvane road's action row with the quick ride being prepared, the ready popup and
# the organise form's road carousel, painted by the Qt renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(quick_ride_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuickRideSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(quick_ride_snapshot_tests PRIVATE
        NOLVI_QUICK_RIDE_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/quick-ride-snapshots")
endif()
