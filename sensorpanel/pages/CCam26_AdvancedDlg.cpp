// The Timing page of family 26: the TDIV lamp mode (which the flat-field
// page's lamp list follows), sync mode, line period, exposure, maximum
// exposure and the strobe's exposure delay.
#include "pages_family26_30.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = Wrapped(PageTable{
      276,
      {WaitRadio("TDIV Mode:", {"2 Lamp", "3 Lamp", "4 Lamp"}, {1001, 1002, 1003}, "tdiv", 20000),
       RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External Pwm"}, {1004, 1005, 1006}, "sync"),
       ReadFrom(DecimalRow("Line Period(t1,us):", {1007, 1008, 1009}, "TPRD", 20, 64000, 0.01, "%.2f"), "tprd"),
       ReadFrom(DecimalRow("Exposure Time(t2,us):", {1010, 1011, 1012}, "TEXP", 1, 63997, 0.01, "%.2f"), "texp"),
       CheckRow("Maximum Exposure", 1013, "tmax"),
       ReadFrom(DecimalRow("Exposure Delay(t3,us):", {1014, 1015, 1016}, "TSOD", 0, 800, 0.01, "%.2f"), "tsod")},
      {"sync", "tprd", "texp", "tsod", "tmax", "tdiv"}});
  return table;
}

class CCam26TimingPage : public CTablePage {
 public:
  CCam26TimingPage() : CTablePage(Table(), "CCam26_AdvancedDlg") {}

 protected:
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    int mode;
    if (host && host->GetParamInt("tdiv", &mode)) g_nTdivMode = mode;
    // The lamp list is the form in use (see the flat-field page).
    g_bLampListMode = g_bFourLampEnabled = true;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int before = Shown("tdiv");
    const BOOL handled = CTablePage::OnCommand(wParam, lParam);
    if (Shown("tdiv") != before) {  // an accepted new mode
      g_nTdivMode = Shown("tdiv");
      RefreshLampSelectPages();
    }
    return handled;
  }
};

}  // namespace

void RegisterCCam26_AdvancedDlg() {
  RegisterTablePage("CCam26_AdvancedDlg", Table(), [] { return std::make_unique<CCam26TimingPage>(); });
}

}  // namespace sensorpanel
