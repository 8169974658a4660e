/*
 * Supplies ids, ranges and read order to the shared Cam04-style table and runs it with a plain
 * CTablePage.
 */
#include "pages.h"

namespace sensorpanel {
namespace {

// Trigger source 0 is IO0 on this family.
const PageTable& Table() {
  // Ranges from 0 to INT_MAX shut out only negative values. The layout leaves out its last member,
  // which CCam21_GeneralDlg sets to 2, so the default holds.
  static const PageTable table = Cam04StyleTable(
      {260,
       {1561, 1562, 1005},
       {1563, 1564, 1565},
       {1006, 1007},
       {1008, 1009},
       {1010, 1011},
       {1566, 1567, 1568},
       {1570, 1571, 1572},
       {1057, 1028, 1030},
       {1569, 1573, 1574},
       {"IO0", "CC1", "CC3"}},
      {{0, INT_MAX}, {0, INT_MAX}, {0, INT_MAX}, {0, INT_MAX}}, false,
      {"fsyn", "ftsc", "tprd", "angn", "texp", "tftd", "ftpr", "sopr", "sotp"});
  return table;
}

}  // namespace

void RegisterCCam23_GeneralDlg() {
  RegisterTablePage("CCam23_GeneralDlg", Table(),
                    [] { return std::make_unique<CTablePage>(Table(), "CCam23_GeneralDlg"); });
}

}  // namespace sensorpanel
