/*
 * Sets up a region page on CAreaViewPage that also holds the analog and Camera Link settings. The
 * layout supplies the region controls and limits, the table adds the other rows, and the
 * constructor ties the tap number and data format lists to the link modes.
 */
#include "area_view.h"

namespace sensorpanel {
namespace {

// The limits fit together: the highest column start, 7904, plus the smallest width, 16, gives the
// full 7920.
const ViewLayout kLayout = {161, 1054, {1009, 1010}, {1011, 1012}, {1005, 1006}, {1007, 1008}, 1062, 1140,
                            {1145, 1146, 1144, 1139}, {"rirs", "rirc", "rics", "ricc"}, {0, 3000}, {4, 6004},
                            {0, 7904}, {16, 7920}, 16, 16, 4, 4, 4, 7920, 6004, true, 2000, true, true, false, false,
                            "7920(H) X 6004(V)"};

// Used by both the data format and the tap number row, so its wording has to suit a refusal of
// either.
const Conflict kTapNote = {
    "Please check: Frame Period settings.\n\t\t\t\t\t\t\t\t  Note: Camera Link Tap Number limits Frame Period value minimum.",
    "请检查:帧周期设置。\n\t\t\t\t\t\t\t\t 注意:相机连接Tap数限制帧周期最小值。",
    {"Frame Period", "Camera Link Tap Number"},
    {"帧周期", "相机连接Tap数"}};

const PageTable& Table() {
  static const PageTable table = ViewTable(
      kLayout,
      {EditRow("Analog Offset:", {1027, 1013, 1028}, "anos", {0, 1023}), UnboundBaudRow(1055, "CamLink BaudRate:"),
       ComboRow("Analog Gain:", {"x1", "x2", "x4"}, 1056, "angn"),
       DataFormatRow(1057, {"8bit", "10bit", "12bit"}, kTapNote), TapNumberRow(1058, kTapNote),
       WithConflict(ComboRow("Pixel Clock:", {"64MHZ", "80MHZ"}, 1059, "pclk"), kPixelClockConflictA)},
      {"pclk", "anos", "angn", "rirs", "rirc", "rics", "ricc", "sroi", "baud"});
  return table;
}

// The older generation's family-18 view page also holds the analog and
// Camera Link settings.
class CCam18_OldViewDlg : public CAreaViewPage {
 public:
  CCam18_OldViewDlg() : CAreaViewPage(Table(), "CCam18_OldViewDlg", kLayout) {
    // 1058 and 1057 are the ids of the tap number and data format rows in the table, given in that
    // order.
    UseLinkLists(&kLinkModeCam18Old, 1058, 1057);
  }
};

}  // namespace

void RegisterCCam18_OldViewDlg() {
  RegisterAreaPage("CCam18_OldViewDlg", Table(), ViewExtra(kLayout), [] { return std::make_unique<CCam18_OldViewDlg>(); });
}

}  // namespace sensorpanel
