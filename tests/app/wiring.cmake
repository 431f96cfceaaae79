# The whole app's scene against what its components and the tests expect of it.
nolvi_test(wiring_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WiringTest.cpp
    LIBS nolvi_testing)
target_compile_definitions(wiring_tests PRIVATE NOLVI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
