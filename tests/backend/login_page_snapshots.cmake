# Pictures of the login, reset and maintenance screens, painted by the Qt renderer (written
# under the build folder).
if(TARGET nolvi_qt)
    nolvi_test(login_page_snapshot_tests
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoginPageSnapshotTest.cpp
        LIBS nolvi_testing nolvi_qt Qt6::Gui)
    target_compile_definitions(login_page_snapshot_tests PRIVATE
        NOLVI_LOGIN_SNAPSHOT_DIR="${CMAKE_CURRENT_BINARY_DIR}/login-snapshots")
endif()
