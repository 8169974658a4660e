/*
 * Registers the shared flat-field page as it stands, over a table built with false.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam06_FFCDlg() {
  static const PageTable table = Cam05FfcTable(false);
  RegisterTablePage("CCam06_FFCDlg", table, [] { return std::make_unique<CFlatFieldPage>(table, "CCam06_FFCDlg", kFamily05FlatField); });
}

}  // namespace sensorpanel
