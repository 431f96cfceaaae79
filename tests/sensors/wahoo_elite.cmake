# The vendor trainers on the cycling power measurement: their commands, parse, gate and the
# bike's buttons and gears, each driver driven directly on the test platform.
nolvi_test(wahoo_elite_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WahooEliteTest.cpp
    LIBS nolvi_testing)
