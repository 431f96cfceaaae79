nolvi_test(web_image_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebImageTest.cpp
    LIBS nolvi_core nolvi_testing)
