nolvi_e2e_test(web_image_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/WebImageE2eTest.cpp)
