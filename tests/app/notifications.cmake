# Event reminders and push messages, on the virtual clock in a real time zone.
nolvi_test(notifications_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/NotificationsTest.cpp
    LIBS nolvi_testing)
