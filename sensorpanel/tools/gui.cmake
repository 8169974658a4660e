# The tools' windows, linked into the program.
add_library(sensorpanel_tools_gui STATIC SetProcessDlg.cpp FirmwareMenu.cpp EncryptedDlg.cpp ToolControls.cpp
  FlatFieldToolDlgs.cpp)
target_compile_options(sensorpanel_tools_gui PRIVATE ${VORN_WARNINGS})
target_include_directories(sensorpanel_tools_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  PRIVATE ${CMAKE_SOURCE_DIR}/sensorpanel/core)
target_link_libraries(sensorpanel_tools_gui PUBLIC sensorpanel_tools mfckit mfckit_controls)
