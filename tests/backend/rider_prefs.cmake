# The rider's preferences on the server, against the scripted web API.
nolvi_test(rider_prefs_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RiderPrefsTest.cpp
    LIBS nolvi_testing)
