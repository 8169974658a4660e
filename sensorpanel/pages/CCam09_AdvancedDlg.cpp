/*
 * Registers an advanced page from the shared family 09 table, built with false.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam09_AdvancedDlg() {
  static const PageTable table = Cam09AdvancedTable(false);
  RegisterPlainTablePage("CCam09_AdvancedDlg", table);
}

}  // namespace sensorpanel
