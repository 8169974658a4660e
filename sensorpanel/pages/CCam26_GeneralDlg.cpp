// The General page of family 26: gains, binning (which sets the ROI's step:
// 16, or 32 when binned), TDI, scan directions, vertical control, the ROI
// over its picture, the Camera Link mode (binning only in its 8-tap modes),
// the baud rate and the line output mode.
#include "pages_family26_30.h"

namespace sensorpanel {
namespace {

enum : UINT { IDC_BIN_OFF = 1004, IDC_BIN_ON = 1005, IDC_CLNK = 1025 };
constexpr int kSensor = 8320;

const PageTable& Table() {
  static const PageTable table = Grouped(Wrapped(PageTable{
      274,
      {WaitRadio("Pre_ADC Gain:", {"x1", "x2", "x4"}, {1001, 1002, 1003}, "pagn", 20000),
       WaitRadio("Binning Mode:", {"Disable", "Enable"}, {IDC_BIN_OFF, IDC_BIN_ON}, "binn", 8000),
       WaitRadio("Time Delay Integration:", {"Disable", "Enable"}, {1006, 1007}, "zmod", 8000),
       ComboRow("Horizontal:", {"Left to Right", "Right to Left"}, 1008, "hdir"),
       ComboRow("Vertical:", {"Top to Bottom", "Bottom to Top"}, 1009, "vdir"),
       RadioRow("Vertical Control:", {"Internal", "CC3 High", "CC3 Low"}, {1010, 1011, 1012}, "vext"),
       CheckRow("ROI", 1013, "sroi"),
       Stepped(Aligned(EditRow("Start:", {1014, 1015, 1016}, "rics", {0, kSensor - 16}, 10000), 16), 16),
       Stepped(Aligned(EditRow("Width:", {1017, 1018, 1019}, "ricc", {16, kSensor}, 10000), 16), 16),
       [] {
         Field f = ComboRow("Mode:", {"8Tap * 8bit", "8Tap * 10bit", "10Tap * 8bit"}, IDC_CLNK, "clnk");
         f.waitMs = 5000;
         return f;
       }(),
       LineScanBaudRow(1026),
       RadioRow("Line Output Mode:", {"Detached", "Combined"}, {1027, 1028}, "lout")},
      {"hdir", "vdir", "vext", "sroi", "ricc", "rics", "pagn", "binn", "zmod", "clnk", "lout", "baud"},
      {1029, "rics", "ricc", kSensor, "sroi"}}),
                                         {{"Scan Direction", {"hdir", "vdir"}},
                                          {"ROI", {"sroi", "rics", "ricc"}},
                                          {"CameraLink", {"clnk", "baud", "lout"}}});
  return table;
}

class CCam26GeneralPage : public CTablePage {
 public:
  CCam26GeneralPage() : CTablePage(Table(), "CCam26_GeneralDlg") {}

 protected:
  void AfterRead() override {
    SetRoiStep(Shown("binn") == 1 ? 32 : 16);
    EnableBinning();
  }
  // After the engine's handling the binning and mode shown are the applied ones.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL handled = CTablePage::OnCommand(wParam, lParam);
    const UINT id = LOWORD(wParam);
    // The new step counts from the next time an ROI edit is left.
    if (id == IDC_BIN_OFF || id == IDC_BIN_ON) SetRoiStep(Shown("binn") == 1 ? 32 : 16);
    if (id == IDC_CLNK && HIWORD(wParam) == CBN_SELCHANGE) EnableBinning();
    return handled;
  }

 private:
  void SetRoiStep(int step) {
    SetEditAlign("rics", step, step);
    SetEditAlign("ricc", step, step);
    SetSpinRange("rics", {0, kSensor - step});
    SetSpinRange("ricc", {step, kSensor});
  }
  void EnableBinning() {
    const int mode = static_cast<CComboBox*>(GetDlgItem(IDC_CLNK))->GetCurSel();
    EnableField("binn", mode == 0 || mode == 1);
  }
};

}  // namespace

void RegisterCCam26_GeneralDlg() {
  RegisterTablePage("CCam26_GeneralDlg", Table(), [] { return std::make_unique<CCam26GeneralPage>(); });
}

}  // namespace sensorpanel
