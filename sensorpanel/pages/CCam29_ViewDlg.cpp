// The View page of family 29: the ROI (steps of 8, over the sensor's
// picture; 4096 wide at most while binned 2x1 with the ROI on), the
// horizontal scan direction that the flat-field transfers follow, and
// horizontal and vertical binning.
#include "pages_family26_30.h"

namespace sensorpanel {
namespace {

enum : UINT { IDC_ROI = 1007, IDC_HDIR_LR = 1008, IDC_HDIR_RL = 1009, IDC_BIN_1X1 = 1010, IDC_BIN_2X1 = 1011 };
constexpr int kSensor = 8192;

// The scan direction and binning radios leave an unapplied ROI value as it is.
Field KeepsEdits(Field f) {
  f.restoreFirst = false;
  return f;
}

const PageTable& Table() {
  static const PageTable table = Wrapped(PageTable{
      344,
      {Stepped(Aligned(EditRow("Start:", {1001, 1002, 1003}, "a1cs", {0, kSensor - 8}, 10000), 8), 8),
       Stepped(Aligned(EditRow("Width:", {1004, 1005, 1006}, "a1cc", {8, kSensor}, 10000), 8), 8),
       CheckRow("ROI", IDC_ROI, "saoi"),
       KeepsEdits(ReadFrom(
           RadioRow("Scan Direction:", {"Left to Right", "Right to Left"}, {IDC_HDIR_LR, IDC_HDIR_RL}, "HDIR"), "hdir")),
       KeepsEdits(ReadFrom(RadioRow("Binning Mode:", {"1x1", "2x1"}, {IDC_BIN_1X1, IDC_BIN_2X1}, "BINN"), "binn")),
       KeepsEdits(ReadFrom(RadioRow("Vertical Binning Mode:", {"1x1", "1x2"}, {1012, 1013}, "VBIN"), "vbin"))},
      {"hdir", "vbin", "binn", "saoi", "a1cc", "a1cs"},
      {1014, "a1cs", "a1cc", kSensor, "saoi"}});
  return table;
}

class CCam29ViewPage : public CTablePage {
 public:
  CCam29ViewPage() : CTablePage(Table(), "CCam29_ViewDlg") {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL handled = CTablePage::OnCommand(wParam, lParam);
    const UINT id = LOWORD(wParam);
    if (id == IDC_HDIR_LR || id == IDC_HDIR_RL) g_nHorizontalScanDir = Shown("hdir");  // only an accepted one
    if (id == IDC_ROI || id == IDC_BIN_1X1 || id == IDC_BIN_2X1) UpdateRoiWidthRange();
    return handled;
  }

 protected:
  void AfterRead() override {
    int v;
    if (PageHost() && PageHost()->GetParamInt("hdir", &v)) g_nHorizontalScanDir = v;
    UpdateRoiWidthRange();
  }

 private:
  void UpdateRoiWidthRange() {
    const bool half = IsDlgButtonChecked(IDC_ROI) && Shown("binn") == 1;
    SetSpinRange("a1cc", {8, half ? kSensor / 2 : kSensor});
  }
};

}  // namespace

void RegisterCCam29_ViewDlg() {
  RegisterTablePage("CCam29_ViewDlg", Table(), [] { return std::make_unique<CCam29ViewPage>(); });
}

}  // namespace sensorpanel
