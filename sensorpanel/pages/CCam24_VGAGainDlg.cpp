// RGB balance of camera type 2: tap and channel gains of the colour lines and
// their two calibrations.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam24_VGAGainDlg() {
  // The six tap gains, three channel gains and the reference form one run of edits, and the
  // grouping then splits them by key. "cref" goes with the channel gains and the WCCL commands,
  // while the TCCL commands stand with the taps.
  static const PageTable t = Grouped(IntEditTable(
      255, 3000,
      {{"Odd_R:", "agro", {0, 900}},
       {"Even_R:", "agre", {0, 900}},
       {"Odd_G:", "aggo", {0, 900}},
       {"Even_G:", "agge", {0, 900}},
       {"Odd_B:", "agbo", {0, 900}},
       {"Even_B:", "agbe", {0, 900}},
       {"Gain_R:", "angr", {0, 900}},
       {"Gain_G:", "angg", {0, 900}},
       {"Gain_B:", "angb", {0, 900}},
       {"Parameter:", "cref", {128, 1023}}},
      {CalibrationRow("Init", 3100, "TCCL=0"), OnSameRow(CalibrationRow("Exec", 3101, "TCCL=1")),
       CalibrationRow("Init", 3102, "WCCL=0"), OnSameRow(CalibrationRow("Exec", 3103, "WCCL=1"))}),
      {{"Tap Balance", {"agro", "agre", "aggo", "agge", "agbo", "agbe", "TCCL=0", "TCCL=1"}},
       {"Channel Balance", {"angr", "angg", "angb", "cref", "WCCL=0", "WCCL=1"}}});
  // The table is static, so it is still there when dialogs open after this call returns.
  RegisterLineScanPage("CCam24_VGAGainDlg", t, {.rangeTips = true});
}

}  // namespace sensorpanel
