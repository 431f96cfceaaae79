# The Screen App registry: registration, quality levels, the connect handshake, the 2 s ping
# and the ride-mismatch recovery, driven over the gateway socket.
nolvi_test(screen_registry_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ScreenRegistryTest.cpp
    LIBS nolvi_testing)
