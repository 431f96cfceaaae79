# The workouts pages: the carousel, the tabs, the list's rows, the upload delete, the detail
# page's intensity, road and start, and the organise form's picker, over the scripted web API.
nolvi_test(workouts_library_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkoutsLibraryTest.cpp
    LIBS nolvi_testing)
