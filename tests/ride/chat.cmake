# The ride chat (received lines shown one a frame, at most eleven rows; typed lines and console
# commands) and the support feedback through the Screen App or the web API.
nolvi_test(chat_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatTest.cpp
    LIBS nolvi_testing)
