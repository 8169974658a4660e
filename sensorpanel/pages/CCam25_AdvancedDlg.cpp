// Advanced page of camera type 15 (family 25): binning, scan directions,
// vertical control and the region of interest (start in steps of 16, width
// in steps of 32, sent only by Set or Enter).
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam25_AdvancedDlg() {
  static const PageTable t = [] {
    Field binning = RadioRow("Binning Mode:", {"1x1", "2x1"}, {5100, 5101}, "binn", OnSuccess::ListOnly, 5000);
    std::vector<Field> fields{binning,
                              RadioRow("Horizontal:", {"Left to Right", "Right to Left"}, {5102, 5103}, "hdir"),
                              RadioRow("Vertical:", {"Top to Bottom", "Bottom to Top"}, {5104, 5105}, "vdir"),
                              RadioRow("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {5106, 5107, 5108}, "vext"),
                              Stepped(Aligned(EditRow("Start:", EditIds(5110), "rics", {0, 8288}, 10000), 16), 16),
                              Stepped(Aligned(EditRow("Width:", EditIds(5120), "ricc", {32, 8320}, 10000), 32), 32),
                              CheckRow("ROI", 5130, "sroi")};
    for (size_t i = 1; i <= 3; ++i) fields[i].waitMs = 5000;
    return Grouped(
        PageTable{268, fields, {"binn", "hdir", "vdir", "vext", "sroi", "ricc", "rics"}, {5140, "rics", "ricc", 8320, "sroi"}},
        {{"ROI", {"rics", "ricc", "sroi"}}});
  }();
  RegisterLineScanPage("CCam25_AdvancedDlg", t, {});
}

}  // namespace sensorpanel
