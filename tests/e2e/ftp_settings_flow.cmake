# The demo's and the walk's FTP settings visit on its own, against the simulator.
file(GLOB NOLVI_FTP_FLOW_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/walk/*.cpp)
nolvi_e2e_test(ftp_settings_flow_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/FtpSettingsFlowE2eTest.cpp ${NOLVI_FTP_FLOW_SOURCES})
