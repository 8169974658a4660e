// Resource identifiers of Portwarden.
#pragma once

enum : unsigned {
  IDD_PORTWARDEN_DIALOG = 102,
  IDR_MAINFRAME = 128,
  IDC_BOARD_LIST = 1003,
  IDC_CURRENT_COM = 1005,
  IDC_PORT_LIST = 1006,
  IDC_APPLY = 1007,
  IDC_STATUS = 1009,
  IDC_RELEASE = 1010,
  IDC_INFORMATION = 1011,
  IDC_CURRENT_LABEL = 1012,
  IDC_PORT_LABEL = 1013,
  IDC_STATUS_LABEL = 1014,
};

// Registers the dialog template, the icon and the kit's pictures.
void RegisterPortwardenResources();
