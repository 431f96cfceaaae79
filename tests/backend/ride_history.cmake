# The ride history page: paging, the rows, and each row's summary, e-mail, delete and uploads
# against a scripted web API.
nolvi_test(ride_history_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RideHistoryTest.cpp
    LIBS nolvi_testing)
