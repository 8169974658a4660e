// The Advanced page of families 27 and 28: scan directions, vertical
// control, the ROI (steps of 16, over its picture), the TDI aspect ratio
// and fine adjustment, the red/blue channel mode, binning and the
// user-defined ID.
#include "pages_family26_30.h"
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam28_AdvancedDlg() {
  static const PageTable table = Wrapped([] {
    // Each ratio's item sends its own "zmod" value, 0.125:1 (7) included.
    Field ratio = ComboRow("Aspect Ratio:",
                           {"1:1", "0.875:1", "0.75:1", "0.625:1", "0.5:1", "0.375:1", "0.25:1", "0.125:1", "1.125:1",
                            "1.25:1", "1.375:1", "1.5:1", "1.625:1", "1.75:1", "1.875:1", "2:1"},
                           1984, "zmod");
    ratio.waitMs = 5000;
    return PageTable{
        267,
        {WaitRadio("Horizontal:", {"Left to Right", "Right to Left"}, {1047, 1046}, "hdir", 5000),
         WaitRadio("Vertical:", {"Top to Bottom", "Bottom to Top"}, {1049, 1050}, "vdir", 5000),
         WaitRadio("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {1051, 1053, 1052}, "vext", 5000),
         CheckRow("ROI", 1230, "sroi"),
         Stepped(Aligned(EditRow("Start:", {1316, 1320, 1720}, "rics", {0, 8304}, 10000), 16), 16),
         Stepped(Aligned(EditRow("Width:", {1593, 1594, 1716}, "ricc", {16, 8320}, 10000), 16), 16),
         ratio,
         RadioRow("RB Channel Mode:", {"Default", "Reverse"}, {1048, 1056}, "rbmd"),
         RadioRow("Binning Mode:", {"1x1", "2x1"}, {1057, 1058}, "binn"),
         ReadFrom(DecimalRow("Fine Adjust:", {1609, 1617, 1618}, "LDLY", -0.999, 0.999, 0.001, "%.3f", 2000,
                             OnSuccess::ListOnly, 3000),
                  "ldly"),
         UserIdRow()},
        {"ldly", "hdir", "vdir", "vext", "zmod", "sroi", "rbmd", "binn", "ricc", "rics", "urid"},
        {1596, "rics", "ricc", 8320, "sroi"}};
  }());
  RegisterPlainTablePage("CCam28_AdvancedDlg", table);
}

}  // namespace sensorpanel
