# The ride chat (received lines shown one a frame, at most eleven rows; typed lines and console
# commands) and the support feedback through the Screen App or the web API.
nolvi_test(chat_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatTest.cpp
    LIBS nolvi_testing)
# Pictures of the chat with rows and of the feedback box, painted by the Qt renderer (written
# under the build folder), every shown text measured against its box.
if(TARGET nolvi_qt)
    nolvi_test(chat_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(chat_snapshot_tests PRIVATE
        NOLVI_CHAT_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/chat-snapshots")
endif()
