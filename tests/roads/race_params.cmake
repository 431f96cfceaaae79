# The race-parameter panel of the organise page: the catalogue, its widgets, presets, locks,
# dependencies and what the form is handed, over the scripted web API.
nolvi_test(race_params_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RaceParamsTest.cpp
    LIBS nolvi_testing)
# Pictures of the panel with a realistic catalogue, painted by the Qt renderer (written under the
# build folder).
if(TARGET nolvi_qt)
    nolvi_test(race_params_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/RaceParamsSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(race_params_snapshot_tests PRIVATE
        NOLVI_RACE_PARAMS_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/race-params-snapshots")
endif()
