nolvi_e2e_test(chat_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChatE2eTest.cpp)
