# The checklist and the rider survey against the simulator over real HTTP.
nolvi_e2e_test(onboard_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/OnboardE2eTest.cpp)
