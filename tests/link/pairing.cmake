# Pairing a Screen App by PIN on the keypad page, the developer codes, the manage page's quality
# and disconnect, and the resume of a ride from the Screen App page, over the gateway socket.
nolvi_test(screen_pairing_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PairingTest.cpp
    LIBS nolvi_testing)
