# The end of a ride: the end bar and its upload switches, the stop sequence with its retries and
# time-outs, the summary's figures, road and segment results, the new-FTP offer and closing.
nolvi_test(end_of_ride_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/EndOfRideTest.cpp
    LIBS nolvi_testing)
