# The riding page's core: ride detection from the Screen App's reports, entering and leaving
# riding mode, the road lookup and join, race flags, power smoothing and the live values.
nolvi_test(riding_mode_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RidingModeTest.cpp
    LIBS nolvi_testing)
