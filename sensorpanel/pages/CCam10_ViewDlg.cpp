/*
 * Registers the shared family 09 view page class, passing true to table and page.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam10_ViewDlg() {
  static const PageTable table = Cam09ViewTable(true);
  RegisterTablePage("CCam10_ViewDlg", table,
                    [] { return std::make_unique<CCam09ViewPage>(table, "CCam10_ViewDlg", true); });
}

}  // namespace sensorpanel
