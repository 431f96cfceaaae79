# The events main page: the kinds, the featured carousel, the three lists, the search by code
# or link and the opening by code, over the scripted web API and gateway.
nolvi_test(events_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventsPageTest.cpp
    LIBS nolvi_testing)
# An event link that started the app, through the login page to the event's page.
nolvi_test(event_link_login_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventLinkLoginTest.cpp
    LIBS nolvi_testing)
# Pictures of the events page with races listed and of its search popup, painted by the Qt
# renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(events_page_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventsPageSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(events_page_snapshot_tests PRIVATE
        NOLVI_EVENTS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/events-snapshots")
endif()
