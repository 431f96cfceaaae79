# The rider's preferences against the simulator over real HTTP.
nolvi_e2e_test(rider_prefs_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RiderPrefsE2eTest.cpp)
