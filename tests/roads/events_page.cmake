# The events main page: the kinds, the featured carousel, the three lists, the search by code
# or link and the opening by code, over the scripted web API and gateway.
nolvi_test(events_page_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EventsPageTest.cpp
    LIBS nolvi_testing)
