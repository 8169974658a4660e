// Mono balance of camera type 2: the white line's channel gains, its gain and
// the calibrations.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam24_TapBalanceDlg() {
  static const PageTable t = IntEditTable(263, 3200,
                                          {{"Gain A:", "agwa", {0, 900}},
                                           {"Gain B:", "agwb", {0, 900}},
                                           {"Gain C:", "agwc", {0, 900}},
                                           {"Gain D:", "agwd", {0, 900}},
                                           {"Parameter:", "wref", {128, 1023}},
                                           {"Gain:", "angw", {0, 900}}},
                                          {CalibrationRow("Init", 3300, "TWCL=0"), CalibrationRow("Exec", 3301, "TWCL=1"),
                                           CalibrationRow("Init", 3302, "WWCL=0"), CalibrationRow("Exec", 3303, "WWCL=1")});
  RegisterLineScanPage("CCam24_TapBalanceDlg", t, {.rangeTips = true});
}

}  // namespace sensorpanel
