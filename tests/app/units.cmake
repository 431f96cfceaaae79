# Unit texts, flags, dates and countdowns, the in-app log.
nolvi_test(units_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/UnitsTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/UnitsObjectTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/DatesTest.cpp
    LIBS nolvi_testing)
nolvi_test(applog_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AppLogTest.cpp
    LIBS nolvi_testing)
