/*
 * Describes a sensor view page by data alone: kLayout and the three rows given to ViewTable make
 * up the page, and the class only hands them to its base. Registration passes the same table and
 * layout, plus the extra controls derived from that layout.
 */
#include "area_view.h"

namespace sensorpanel {
namespace {

// The column ranges interlock with the frame width: the highest start 6560 plus the smallest count
// 16 gives 6576.
const ViewLayout kLayout = {202, 1054, {1009, 1010}, {1011, 1012}, {1005, 1006}, {1007, 1008}, 1062, 1140,
                            {1145, 1146, 1144, 1139}, {"rirs", "rirc", "rics", "ricc"}, {0, 2190}, {4, 4384},
                            {0, 6560}, {16, 6576}, 16, 16, 4, 4, 4, 6576, 4384, false, 2000, true, true, false, false,
                            "6576(H) X 4384(V)"};

// Two buttons a line: the sensor picture takes the right half of the page.
const PageTable& Table() {
  static const PageTable table = ViewTable(
      kLayout,
      {PerLine(WithConflict(RadioRow("Binning:", {"1X1", "2X2", "4X4"}, {1003, 1004, 1013}, "binn"), kBinningConflict), 2),
       RadioRow("Invert Image:", {"Disable", "Enable"}, {1015, 1016}, "invt"),
       PerLine(RadioRow("Flip Image:", {"Original", "Flip-X", "Flip-Y", "Flip-XY"}, {1014, 1018, 1019, 1017}, "flip"), 2)},
      {"rirs", "rirc", "rics", "ricc", "binn", "flip", "sroi", "invt"});
  return table;
}

class CCam12_ViewDlg : public CAreaViewPage {
 public:
  CCam12_ViewDlg() : CAreaViewPage(Table(), "CCam12_ViewDlg", kLayout) {}
};

}  // namespace

void RegisterCCam12_ViewDlg() {
  RegisterAreaPage("CCam12_ViewDlg", Table(), ViewExtra(kLayout), [] { return std::make_unique<CCam12_ViewDlg>(); });
}

}  // namespace sensorpanel
