#include "area_view.h"

namespace sensorpanel {
namespace {

// The ranges and the step of 1 before the first listing; the listing sets
// the camera's, in steps of 64.
const ViewLayout kLayout = {323, 1054, {1009, 1010}, {1011, 1012}, {1005, 1006}, {1007, 1008}, 1062, 1140,
                            {1145, 1146, 1144, 1139}, {"rirs", "rirc", "rics", "ricc"}, {0, 2047}, {1, 2048},
                            {0, 2559}, {1, 2560}, 1, 1, 1, 1, 1, 2560, 2048, false, 2000, false, false, false, true,
                            "6576(H) X 4384(V)"};

const PageTable& Table() {
  static const PageTable table =
      ViewTable(kLayout,
                {ComboRow("Binning:", {"1x1", "2x2", "4x4"}, 2315, "binn"),
                 Hidden(ComboRow("Subsampling:", {"1x1", "2x2", "4x4"}, 2316, "ssub"))},
                {"rirs", "rirc", "rics", "ricc", "binn", "ssub", "sroi"});
  return table;
}

// The region is always on: the box is hidden and ticked whatever the camera lists.
class CCam20_ViewDlg : public CAreaViewPage {
 public:
  CCam20_ViewDlg() : CAreaViewPage(Table(), "CCam20_ViewDlg", kLayout) {}

 protected:
  void AfterRead() override {
    for (const char* key : {"rirs", "rirc", "rics", "ricc"}) SetEditAlign(key, 64, 64);
    SetSpinRange("rics", {0, 2496});
    SetSpinRange("ricc", {64, 2560});
    SetSpinRange("rirs", {0, 1984});
    SetSpinRange("rirc", {64, 2048});
    CAreaViewPage::AfterRead();
  }
};

}  // namespace

void RegisterCCam20_ViewDlg() {
  RegisterAreaPage("CCam20_ViewDlg", Table(), ViewExtra(kLayout), [] { return std::make_unique<CCam20_ViewDlg>(); });
}

}  // namespace sensorpanel
