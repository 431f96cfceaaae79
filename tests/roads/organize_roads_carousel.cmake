# The organise form's road carousel: its cards after Setup, the cut labels, the banners kept
# and those that come too late, and the middle card once tracked.
nolvi_test(organize_roads_carousel_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/OrganizeRoadsCarouselTest.cpp
    LIBS nolvi_testing)
