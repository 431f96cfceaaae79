# The race-parameter panel of the organise page: the catalogue, its widgets, presets, locks,
# dependencies and what the form is handed, over the scripted web API.
nolvi_test(race_params_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RaceParamsTest.cpp
    LIBS nolvi_testing)
