# The organise form: the road selector and its sorts, the four sections, the bots, the start,
# the workout picker and the posted form, over the scripted web API and gateway.
nolvi_test(organize_form_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrganizeFormTest.cpp
    LIBS nolvi_testing)
# Pictures of the organise pages, painted by the Qt renderer (written under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(organize_form_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrganizeFormSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(organize_form_snapshot_tests PRIVATE
        NOLVI_ORGANIZE_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/organize-snapshots")
endif()
