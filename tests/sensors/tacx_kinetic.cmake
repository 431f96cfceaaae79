# The FE-C trainer and the two scrambled trainer protocols: frames, commands and the drivers'
# reads and writes on the test platform.
nolvi_test(tacx_kinetic_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TacxKineticTest.cpp
    LIBS nolvi_testing)
