// The Timing page of family 26: the TDIV lamp mode (which the flat-field
// page's lamp list follows), sync mode, line period, exposure, maximum
// exposure and the strobe's exposure delay, with the timing picture of the
// sync mode.
#include "area1_pages.h"
#include "area_scan_pages.h"
#include "pages_family26_30.h"

namespace sensorpanel {

namespace {

constexpr UINT kPicture = 1017;
// The timing pictures by sync mode (free run, external pulse, external PWM):
// the trigger, exposure and strobe diagrams with t1 the period, t2 the
// exposure and t3 the delay, active high.
constexpr int kSyncPictures[] = {276, 279, 278};
constexpr UINT kDiagrams[] = {kPngTimingFirst, kPngTimingFirst + 2, kPngTimingFirst + 6};

const PageTable& Table() {
  static const PageTable table = ExchangedDecimals(Wrapped(PageTable{
      276,
      {WaitRadio("TDIV Mode:", {"2 Lamp", "3 Lamp", "4 Lamp"}, {1001, 1002, 1003}, "tdiv", 20000),
       RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External Pwm"}, {1004, 1005, 1006}, "sync"),
       With(ReadFrom(DecimalRow("Line Period(t1,us):", {1007, 1008, 1009}, "TPRD", 20, 64000, 0.01, "%.2f"), "tprd"), &Field::stepClamps, true),
       With(ReadFrom(DecimalRow("Exposure Time(t2,us):", {1010, 1011, 1012}, "TEXP", 1, 63997, 0.01, "%.2f"), "texp"), &Field::stepClamps, true),
       CheckRow("Maximum Exposure", 1013, "tmax"),
       With(ReadFrom(DecimalRow("Exposure Delay(t3,us):", {1014, 1015, 1016}, "TSOD", 0, 800, 0.01, "%.2f"), "tsod"), &Field::stepClamps, true)},
      {"sync", "tprd", "texp", "tsod", "tmax", "tdiv"},
      {},
      false,
      0,
      {{"TDIV Mode", {"tdiv"}}, {"Exposure", {"sync", "TPRD", "TEXP", "tmax"}}, {"Strobe Output", {"TSOD"}}}}));
  return table;
}

class CCam26TimingPage : public CTablePage {
 public:
  CCam26TimingPage() : CTablePage(Table(), "CCam26_AdvancedDlg") {
    for (int i = 0; i < 3; ++i) m_diagrams[i].Load(kDiagrams[i]);
  }
  // The bitmap number the timing picture shows (-1: none yet).
  int Picture() const { return m_nPicture; }

 protected:
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    int mode;
    if (host && host->GetParamInt("tdiv", &mode)) g_nTdivMode = mode;
    // A listing without "sync" shows the free-run picture.
    int sync = 0;
    if (host) host->GetParamInt("sync", &sync);
    ShowSyncPicture(sync);
    // The lamp list is the form in use (see the flat-field page).
    g_bLampListMode = g_bFourLampEnabled = true;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int before = Shown("tdiv"), sync = Shown("sync");
    const BOOL handled = CTablePage::OnCommand(wParam, lParam);
    if (Shown("tdiv") != before) {  // an accepted new mode
      g_nTdivMode = Shown("tdiv");
      RefreshLampSelectPages();
    }
    if (Shown("sync") != sync) ShowSyncPicture(Shown("sync"));
    return handled;
  }

 private:
  // Another mode keeps the picture.
  void ShowSyncPicture(int mode) {
    if (mode < 0 || mode > 2) return;
    m_nPicture = kSyncPictures[mode];
    if (auto* picture = static_cast<CStatic*>(GetDlgItem(kPicture))) {
      picture->SetBitmap(static_cast<HBITMAP>(m_diagrams[mode].m_hObject));
      picture->Invalidate();
    }
  }

  CPngImage m_diagrams[3];
  int m_nPicture = -1;
};

}  // namespace

void RegisterCCam26_AdvancedDlg() {
  RegisterArea1Pictures();
  // 460 x 120 pixels at 96 dots per inch.
  RegisterAreaPage("CCam26_AdvancedDlg", Table(), {PictureBelow(Table(), kPicture, 263, 74)},
                   [] { return std::make_unique<CCam26TimingPage>(); });
}

}  // namespace sensorpanel
