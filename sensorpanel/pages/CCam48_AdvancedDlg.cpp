/*
 * Registers a plain page on the shared Cam48 table, wrapped in ReadsControlsFirst.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam48_AdvancedDlg() {
  static const PageTable table = ReadsControlsFirst(TdiAdvancedTable(TdiAdvanced::Cam48));
  RegisterPlainTablePage("CCam48_AdvancedDlg", table);
}

}  // namespace sensorpanel
