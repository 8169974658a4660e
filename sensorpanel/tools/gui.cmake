# The tool dialogs and controls, apart from the program: pages and their tests
# link them without the main dialog.
add_library(sensorpanel_tool_windows STATIC SetProcessDlg.cpp ToolControls.cpp FlatFieldToolDlgs.cpp)
target_compile_options(sensorpanel_tool_windows PRIVATE ${VORN_WARNINGS})
target_include_directories(sensorpanel_tool_windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/sensorpanel/core)
target_link_libraries(sensorpanel_tool_windows PUBLIC sensorpanel_tools mfckit mfckit_controls)

# The tools' windows that work on the main dialog, linked into the program.
add_library(sensorpanel_tools_gui STATIC FirmwareMenu.cpp EncryptedDlg.cpp)
target_compile_options(sensorpanel_tools_gui PRIVATE ${VORN_WARNINGS})
target_include_directories(sensorpanel_tools_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  PRIVATE ${CMAKE_SOURCE_DIR}/sensorpanel/core)
target_link_libraries(sensorpanel_tools_gui PUBLIC sensorpanel_tool_windows)
