# Road, event and workout records, interval scaling and the typed fetches.
nolvi_test(road_event_records_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RoadRecordsTest.cpp
    LIBS nolvi_core)
nolvi_test(workout_records_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkoutRecordsTest.cpp
    LIBS nolvi_testing)
nolvi_test(data_retriever_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DataRetrieverTest.cpp
    LIBS nolvi_testing)
