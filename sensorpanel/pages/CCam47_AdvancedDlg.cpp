/*
 * Registers a plain page on the shared Cam47 table, wrapped in ReadsControlsFirst.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam47_AdvancedDlg() {
  static const PageTable table = ReadsControlsFirst(TdiAdvancedTable(TdiAdvanced::Cam47));
  RegisterPlainTablePage("CCam47_AdvancedDlg", table);
}

}  // namespace sensorpanel
