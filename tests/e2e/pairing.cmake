nolvi_e2e_test(pairing_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PairingE2eTest.cpp)
