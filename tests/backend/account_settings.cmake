nolvi_test(account_settings_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccountSettingsTest.cpp
    LIBS nolvi_testing)
