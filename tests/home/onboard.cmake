# The onboarding checklist, the rider survey and the road name rows over the scripted web API.
nolvi_test(onboard_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OnboardTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SurveyTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/RoadNameRowsTest.cpp
    LIBS nolvi_testing)
