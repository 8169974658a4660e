/*
 * Describes the general settings of dialog 378 as one table, run by the plain CTablePage without a
 * page class. Most rows come from the row helpers; the check box is filled in by hand and closes
 * the list.
 */
#include "page_engine.h"
#include "pages.h"

namespace sensorpanel {
namespace {

// A hidden check box on a single control. Its key "dofr" is not in the table's key list, unlike
// those of the hidden edit and radio rows.
Field BlackLevelCheck() {
  Field f;
  f.kind = FieldKind::Check;
  f.caption = "Black Level";
  f.ids = {1230};
  f.key = "dofr";
  f.restoreFirst = false;
  f.hidden = true;
  return f;
}

// The waits are the camera's own: this page adds no extra time-out.
const PageTable& Table() {
  // Rows that give no wait take the helper's default, while the slower ones state theirs, such as
  // 60000 for "tprd" and 30000 for "texp". The two hidden buttons carry whole commands, "dfcl=0"
  // and "dfcl=1", and so have no key to list.
  static const PageTable table{
      378,
      {RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, {2555, 2556, 2557}, "fsyn"),
       RadioRow("Analog Gain:", {"1", "2", "3", "4"}, {2582, 2583, 2584, 2585}, "angn"),
       Hidden(RadioRow("OB Subtraction:", {"Disable", "Enable"}, {2573, 2574}, "hfpn")),
       EditRow("Exposure Time(us)", {2561, 2562, 2563}, "texp", {0, 1000000}, 30000, OnSuccess::List, 5000),
       EditRow("Delay", {2568, 2569, 2570}, "tftd", {0, 1000000}, 2000, OnSuccess::List, 5000),
       EditRow("Frame Period(us)", {2741, 2742, 2743}, "tprd", {0, 10000000}, 60000),
       EditRow("Black Level", {2594, 2595, 2596}, "doff", {0, 511}),
       Hidden(EditRow("Target Value", {2597, 2598, 2599}, "dfrf", {0, 4095})),
       RadioRow("Frame Trigger Source:", {"CC1", "IO0"}, {2564, 2565}, "ftsc", OnSuccess::ListOnly, 5000),
       RadioRow("Polarity:", {"Rising", "Falling"}, {2566, 2567}, "ftpr"),
       RadioRow("Strobe Polarity:", {"High", "Low"}, {2571, 2572}, "sopr"),
       Hidden(ButtonRow("Init", 2600, "dfcl=0", 4000, 4000)),
       Hidden(ButtonRow("Exec", 2601, "dfcl=1", 4000, 4000)),
       BlackLevelCheck()},
      {"fsyn", "angn", "ftsc", "tprd", "doff", "dfrf", "texp", "tftd", "ftpr", "sopr", "hfpn"}};
  return table;
}

}  // namespace

void RegisterCCam02_GeneralDlg() {
  RegisterTablePage("CCam02_GeneralDlg", Table(),
                    [] { return std::make_unique<CTablePage>(Table(), "CCam02_GeneralDlg"); });
}

}  // namespace sensorpanel
