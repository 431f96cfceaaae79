# The dashboard: its banner, community feed, online riders, joining a rider and the rider page,
# over the scripted web API and gateway.
nolvi_test(home_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HomeTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OnlineRidersTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/HomeRowsTest.cpp
    LIBS nolvi_testing)
# Pictures of the dashboard, the riders page and a rider's page, painted by the Qt renderer
# (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(home_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/HomeSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(home_snapshot_tests PRIVATE
        NOLVI_HOME_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/home-snapshots")
endif()
