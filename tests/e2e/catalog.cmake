nolvi_e2e_test(catalog_e2e_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/CatalogE2eTest.cpp)
