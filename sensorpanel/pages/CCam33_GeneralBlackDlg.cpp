/*
 * Registers a plain table page on the Cam33Black variant of the shared general table.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam33_GeneralBlackDlg() {
  static const PageTable table = Cam32StyleGeneralTable(Cam32Style::Cam33Black);
  RegisterPlainTablePage("CCam33_GeneralBlackDlg", table);
}

}  // namespace sensorpanel
