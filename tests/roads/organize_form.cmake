# The organise form: the road selector and its sorts, the four sections, the bots, the start,
# the workout picker and the posted form, over the scripted web API and gateway.
nolvi_test(organize_form_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrganizeFormTest.cpp
    LIBS nolvi_testing)
