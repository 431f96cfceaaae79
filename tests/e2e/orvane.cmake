# The Orvane roads against the simulator over real HTTP: an edit kept on reload, the share code,
# its import by a second account, which may not edit it, and pictures of the three pages.
nolvi_e2e_test(orvane_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrvaneE2eTest.cpp)
