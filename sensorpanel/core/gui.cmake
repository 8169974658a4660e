# The program's windows. The language files travel inside the program and are
# written to the temporary folder at start.
find_package(Qt5 REQUIRED COMPONENTS Widgets)
set(qrc ${CMAKE_CURRENT_BINARY_DIR}/sensorpanel_lang.qrc)
file(WRITE ${qrc}.in "<RCC><qresource prefix=\"/lang\">"
  "<file alias=\"MolbChinese.ini\">${CMAKE_CURRENT_SOURCE_DIR}/lang/MolbChinese.ini</file>"
  "<file alias=\"MolbEnglish.ini\">${CMAKE_CURRENT_SOURCE_DIR}/lang/MolbEnglish.ini</file>"
  "</qresource></RCC>\n")
configure_file(${qrc}.in ${qrc} COPYONLY)

add_executable(Sensorpanel
  SensorpanelApp.cpp
  SensorpanelDlg.cpp
  MolbCameraScanDlg.cpp
  MolbCameraControlDlg.cpp
  ErrorMessageDlg.cpp
  FirmwareDlgs.cpp
  resources.cpp
  script.cpp
  # The boards' COM ports, walked as the boards' serial library walks them.
  ${CMAKE_SOURCE_DIR}/serial/wiremaker/src/board_ports.cpp
  ${qrc}
)
set_target_properties(Sensorpanel PROPERTIES AUTORCC ON)
target_include_directories(Sensorpanel PRIVATE ${CMAKE_SOURCE_DIR}/serial/wiremaker/src)
target_compile_options(Sensorpanel PRIVATE ${VORN_WARNINGS})
# The pages (and the page contract) are sensorpanel/pages'.
target_link_libraries(Sensorpanel PRIVATE sensorpanel_core sensorpanel_tools_gui sensorpanel_pages mfckit vorn_driver_abi)
