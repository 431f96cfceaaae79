nolvi_test(api_envelope_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ApiEnvelopeTest.cpp
    LIBS nolvi_testing)
