# The Orvane roads pages: the library and its sorts, a road's detail page, the edit form with
# its country, share, import and delete, over the scripted web API and gateway.
nolvi_test(orvane_roads_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrvaneRoadsTest.cpp
    LIBS nolvi_testing)
