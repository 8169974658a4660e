// White balance of camera types 6 and 8: channel gains, the calibration
// region, the correction switch and the calibration itself.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam16_WhiteBalanceDlg() {
  static const PageTable t = ReadsControlsFirst(PageTable{
      335,
      {CheckRow("Correction", 6700, "wbcr"), EditRow("R:", EditIds(6710), "wbrd", {0, 28672}),
       EditRow("G_R:", EditIds(6720), "wbg1", {0, 28672}), EditRow("G_B:", EditIds(6730), "wbg2", {0, 28672}),
       Hidden(EditRow("G:", EditIds(6740), "wbgr", {0, 28672})), EditRow("B:", EditIds(6750), "wbbl", {0, 28672}),
       EditRow("Start:", EditIds(6760), "wbcs", {0, 4080}), EditRow("Width:", EditIds(6770), "wbcc", {16, 4096}),
       ButtonRow("Init", 6780, "wbcl=0", 15000, 10000), ButtonRow("Exec", 6781, "wbcl=1", 15000, 10000)},
      {"wbcr", "wbrd", "wbg1", "wbg2", "wbgr", "wbbl", "wbcs", "wbcc"}});
  RegisterLineScanPage("CCam16_WhiteBalanceDlg", t, {});
}

}  // namespace sensorpanel
