/*
 * Registers an advanced page from the shared family 09 table, built with true.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam10_AdvancedDlg() {
  static const PageTable table = Cam09AdvancedTable(true);
  RegisterPlainTablePage("CCam10_AdvancedDlg", table);
}

}  // namespace sensorpanel
