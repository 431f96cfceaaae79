# Every vendor trainer and the inRide sensor of the simulator's radio as the registry's source:
# connected, read, an ERG target and the road's grade followed, the bike's buttons and gears.
nolvi_test(trainer_radio_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrainerRadioTest.cpp
    LIBS nolvi_testing nolvi_sim)
