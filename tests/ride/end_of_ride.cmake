# The end of a ride: the end bar and its upload switches, the stop sequence with its retries and
# time-outs, the summary's figures, road and segment results, the new-FTP offer and closing.
nolvi_test(end_of_ride_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EndOfRideTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/EndRideSegmentElementTest.cpp
    LIBS nolvi_testing)
# Pictures of the end bar, the summary page and its FTP offer, painted by the Qt renderer
# (written under the build folder), with every text measured against its box.
if(TARGET nolvi_qt)
    nolvi_test(end_of_ride_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/EndOfRideSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(end_of_ride_snapshot_tests PRIVATE
        NOLVI_END_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/end-snapshots")
endif()
