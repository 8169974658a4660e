/*
 * Runs the shared Cam46 table with limits that BeforeRead adjusts to the camera model ahead of a
 * read.
 */
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = ReadsControlsFirst(TdiAdvancedTable(TdiAdvanced::Cam46));
  return table;
}

// The line-period minimum follows the model: 34 on "WQF3KCL-49KS", else 25.
class CCam46_AdvancedDlg : public CTablePage {
 public:
  CCam46_AdvancedDlg() : CTablePage(Table(), "CCam46_AdvancedDlg") {}

 protected:
  void BeforeRead() override {
    const bool slow = PageHost() && PageHost()->CameraModel() == "WQF3KCL-49KS";
    // The field's limits and the range of spin 2771 are set separately, so a changed bound must go
    // into both calls.
    SetDecimalLimits("tprd", slow ? 34 : 25, 10000000);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(2771))) spin->SetRange32(slow ? 34 : 25, 10000000);
    // As above, a control that is not found is skipped.
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(2768))) spin->SetRange32(slow ? 4 : 2, 1000000);
  }
};

}  // namespace

void RegisterCCam46_AdvancedDlg() {
  RegisterTablePage("CCam46_AdvancedDlg", Table(), [] { return std::make_unique<CCam46_AdvancedDlg>(); });
}

}  // namespace sensorpanel
