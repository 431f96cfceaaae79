# The road server's chat relay and bots, and the support inbox.
nolvi_test(sim_chat_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/QtTestApp.cpp ${CMAKE_CURRENT_LIST_DIR}/SimChatTest.cpp
    LIBS nolvi_sim Qt6::Network Qt6::WebSockets
)
