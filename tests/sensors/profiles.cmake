# The standard profiles: parsers, crank cadence, the generic drivers, Screen App and test sensors.
nolvi_test(profiles_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ProfilesTest.cpp
    LIBS nolvi_testing)
