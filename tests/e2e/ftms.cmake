nolvi_e2e_test(ftms_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtmsE2eTest.cpp)
