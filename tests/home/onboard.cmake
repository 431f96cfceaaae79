# The onboarding checklist, the rider survey and the road name rows over the scripted web API.
nolvi_test(onboard_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OnboardTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SurveyTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RoadNameRowsTest.cpp
    LIBS nolvi_testing)
# Pictures of the checklist page and of a survey question, painted by the Qt renderer.
if(TARGET nolvi_qt)
    nolvi_test(onboard_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/OnboardSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(onboard_snapshot_tests PRIVATE
        NOLVI_ONBOARD_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/onboard-snapshots")
endif()
