/*
 * Registers the shared view page class over its table, passing false to both of them.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam09_ViewDlg() {
  static const PageTable table = Cam09ViewTable(false);
  RegisterTablePage("CCam09_ViewDlg", table,
                    [] { return std::make_unique<CCam09ViewPage>(table, "CCam09_ViewDlg", false); });
}

}  // namespace sensorpanel
