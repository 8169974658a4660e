/*
 * Describes a view page by one layout constant that the table, the page object and the
 * registration share, and adds binning, flip and camera link rows to the region controls.
 * CAreaViewPage does the rest.
 */
#include "area_view.h"

namespace sensorpanel {
namespace {

// The column limits belong together: the last start, 6560, plus the smallest width, 16, is the
// sensor's 6576.
const ViewLayout kLayout = {137, 1054, {1009, 1010}, {1011, 1012}, {1005, 1006}, {1007, 1008}, 1062, 1140,
                            {1145, 1146, 1144, 1139}, {"rirs", "rirc", "rics", "ricc"}, {0, 2190}, {4, 4384},
                            {0, 6560}, {16, 6576}, 16, 16, 4, 4, 4, 6576, 4384, false, 2000, true, true, false, false,
                            "6576(H) X 4384(V)"};

const PageTable& Table() {
  // The flip row has the key "Flip" but is read from "flip", which is why the key list has the
  // lower-case name.
  static const PageTable table = ViewTable(
      kLayout,
      {WithConflict(ComboRow("Binning", {"1x1", "2x2", "4x4"}, 1116, "binn"), kBinningConflict),
       ReadFrom(ComboRow("Flip Image", {"Original", "Flip-X", "Flip-Y", "Flip-XY"}, 1117, "Flip"), "flip"),
       ComboRow("CamLink Mode", {"2Tap*8bit", "2Tap*10bit", "2Tap*12bit"}, 1118, "clnk"),
       AreaBaudRow(1119, "CamLink BaudRate")},
      {"clnk", "rirs", "rirc", "rics", "ricc", "binn", "flip", "sroi", "baud"});
  return table;
}

class CCam49_ViewDlg : public CAreaViewPage {
 public:
  CCam49_ViewDlg() : CAreaViewPage(Table(), "CCam49_ViewDlg", kLayout) {}
};

}  // namespace

void RegisterCCam49_ViewDlg() {
  RegisterAreaPage("CCam49_ViewDlg", Table(), ViewExtra(kLayout), [] { return std::make_unique<CCam49_ViewDlg>(); });
}

}  // namespace sensorpanel
