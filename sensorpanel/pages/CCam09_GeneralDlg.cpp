/*
 * Registers the shared general page class over its table, passing false to both of them.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam09_GeneralDlg() {
  static const PageTable table = Cam09GeneralTable(false);
  RegisterTablePage("CCam09_GeneralDlg", table,
                    [] { return std::make_unique<CCam09GeneralPage>(table, "CCam09_GeneralDlg", false); });
}

}  // namespace sensorpanel
