// Mono balance of camera type 2: the white line's channel gains, its gain and
// the calibrations.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam24_TapBalanceDlg() {
  // The groups name edits by key and buttons by their whole command, such as "TWCL=0", so a
  // changed key or command has to be changed in both lists. Each Exec joins the row of the Init
  // before it, so the pairs must stay together.
  static const PageTable t = Grouped(IntEditTable(263, 3200,
                                          {{"Gain A:", "agwa", {0, 900}},
                                           {"Gain B:", "agwb", {0, 900}},
                                           {"Gain C:", "agwc", {0, 900}},
                                           {"Gain D:", "agwd", {0, 900}},
                                           {"Parameter:", "wref", {128, 1023}},
                                           {"Gain:", "angw", {0, 900}}},
                                          {CalibrationRow("Init", 3300, "TWCL=0"), OnSameRow(CalibrationRow("Exec", 3301, "TWCL=1")),
                                           CalibrationRow("Init", 3302, "WWCL=0"), OnSameRow(CalibrationRow("Exec", 3303, "WWCL=1"))}),
                                          {{"Tap Balance", {"agwa", "agwb", "agwc", "agwd", "TWCL=0", "TWCL=1"}},
                                           {"White Balance", {"wref", "angw", "WWCL=0", "WWCL=1"}}});
  // Only the range tips are switched on; the other rules keep their defaults, so this page names
  // no copies or hierarchy between the gains.
  RegisterLineScanPage("CCam24_TapBalanceDlg", t, {.rangeTips = true});
}

}  // namespace sensorpanel
