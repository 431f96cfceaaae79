# The dashboard's activity browser: its three tabs, sorts, event paging, search form, refresh,
# reset and the upload delete, over the scripted web API.
nolvi_test(activity_browser_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ActivityBrowserTest.cpp
    LIBS nolvi_testing)
# Pictures of the dashboard with each tab of the browser filled and of its search form, painted
# by the Qt renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(browser_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/BrowserSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(browser_snapshot_tests PRIVATE
        NOLVI_BROWSER_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/browser-snapshots")
endif()
