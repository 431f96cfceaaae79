# Organising a race against the simulator over real HTTP, across Berlin's change to summer time.
nolvi_e2e_test(organize_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrganizeE2eTest.cpp)
