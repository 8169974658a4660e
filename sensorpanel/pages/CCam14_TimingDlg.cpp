/*
 * Sets up a timing page and keeps its diagram in step with the sync mode and the two polarities. A
 * listing, a click on a sync button and an accepted combo value all lead to RefreshTimingPicture,
 * which picks the picture from the values shown.
 */
#include "area_scan_pages.h"

namespace sensorpanel {
namespace {

constexpr UINT kPicture = 1922;
// Used both for the table row and for the click test in OnCommand, so the two cannot drift apart.
const std::vector<UINT> kSyncButtons = {1862, 1863, 1013};

const PageTable& Table() {
  static const PageTable table{
      281,
      {EditRow("Exposure Time(t1):", {1864, 1865, 1866}, "texp", {37, 50000000}),
       EditRow("Delay(t2):", {1871, 1872, 1873}, "tftd", {0, 10000}),
       EditRow("Delay(t3):", {1875, 1877, 1876}, "tsod", {0, 10000}),
       EditRow("Width(t4):", {1878, 1879, 1880}, "tsow", {0, 10000000}),
       SyncModeRow(kSyncButtons, {"Free Run", "External Pulse", "External PWM"}), FrameSourceRow({1867, 1868, 1869}),
       ComboRow("Polarity:", {"Rising", "Falling"}, 1870, "ftpr"), ComboRow("Polarity:", {"High", "Low"}, 1874, "sopr")},
      {"fsyn", "texp", "ftsc", "ftpr", "tftd", "sopr", "tsod", "tsow"},
      {},
      false,
      9,  // two columns of groups, the timing picture below them
      {{"Exposure", {"fsyn", "texp"}},
       {"Frame Trigger", {"ftsc", "ftpr", "tftd"}},
       {"Strobe Output", {"sopr", "tsod", "tsow"}}}};
  return table;
}

// The timing page of family 14 keeps its own sync mode and diagrams: the
// acquisition pages' sync mode and timing message do not reach it.
class CCam14_TimingDlg : public CAreaPage {
 public:
  CCam14_TimingDlg() : CAreaPage(Table(), "CCam14_TimingDlg") {}
  BOOL OnInitDialog() override {
    CAreaPage::OnInitDialog();
    // Gives the diagram a picture to start with, until a refresh chooses another.
    SetPicture(kPicture, 230);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    // The base class handles the click first, so the refresh reads the fields after that.
    const BOOL handled = CAreaPage::OnCommand(wParam, lParam);
    for (UINT sync : kSyncButtons)
      if (id == sync && HIWORD(wParam) == BN_CLICKED) RefreshTimingPicture();
    return handled;
  }

 protected:
  void AfterRead() override { RefreshTimingPicture(); }
  void Accepted(const Field& field) override {
    // The only combos in the table are the two polarities, ftpr and sopr.
    if (field.kind == FieldKind::Combo) RefreshTimingPicture();
  }

 private:
  void RefreshTimingPicture() {
    const int number = Cam14TimingPicture(Shown("fsyn"), Shown("ftpr"), Shown("sopr"));
    // A negative number means no picture for this combination: the previous one stays, though the
    // page is still repainted.
    if (number >= 0) SetPicture(kPicture, number);
    Invalidate();
  }
};

}  // namespace

void RegisterCCam14_TimingDlg() {
  RegisterAreaPage("CCam14_TimingDlg", Table(), {PictureBelow(Table(), kPicture, 307, 80)},
                   [] { return std::make_unique<CCam14_TimingDlg>(); });
}

}  // namespace sensorpanel
