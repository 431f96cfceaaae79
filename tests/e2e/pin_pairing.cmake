nolvi_e2e_test(pin_pairing_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/PinPairingE2eTest.cpp)
