# The sensor registry: scan hits to rows, roles and remembered sensors, and the connection of a
# row on the virtual clock with a scripted plug-in.
nolvi_test(registry_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConnectionTest.cpp
    LIBS nolvi_testing)
