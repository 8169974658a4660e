/*
 * Registers the shared family 09 general page class, passing true to table and page alike.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam10_GeneralDlg() {
  static const PageTable table = Cam09GeneralTable(true);
  RegisterTablePage("CCam10_GeneralDlg", table,
                    [] { return std::make_unique<CCam09GeneralPage>(table, "CCam10_GeneralDlg", true); });
}

}  // namespace sensorpanel
