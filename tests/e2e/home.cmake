# The dashboard against the simulator over real HTTP: the feed grows, the riders are paged and
# "Ride with" starts on the simulated Screen App.
nolvi_e2e_test(home_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/HomeE2eTest.cpp)
