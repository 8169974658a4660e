#include <cstdio>

#include "pages_family05_10.h"

namespace sensorpanel {
namespace {

constexpr UINT kInit = 2201, kExec = 2202, kRgb = 2263, kChannels[] = {2264, 2265, 2266};
constexpr const char* kChannelKeys[] = {"R", "G", "B"};

// The calibration runs on the channels the line selection names: mask R + 2G + 4B.
class CCam05_FFCDlg : public CFlatFieldPage {
 public:
  explicit CCam05_FFCDlg(const PageTable& table) : CFlatFieldPage(table, "CCam05_FFCDlg", kFamily05FlatField) {}

  void ReadCameraParams(int opened) override {
    CFlatFieldPage::ReadCameraParams(opened);
    // A camera just opened calibrates all channels; later listings keep the user's choice.
    if (opened) {
      for (const char* key : {"RGB", "R", "G", "B"}) SetFieldValue(key, 1);
      ShowValues();
    }
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED) return CFlatFieldPage::OnCommand(wParam, lParam);
    if (id == kRgb) {
      const int on = IsDlgButtonChecked(kRgb) ? 1 : 0;
      for (const char* key : {"RGB", "R", "G", "B"}) SetFieldValue(key, on);
      for (UINT channel : kChannels) CheckDlgButton(static_cast<int>(channel), on);
      return TRUE;
    }
    for (int c = 0; c < 3; ++c) {
      if (id != kChannels[c]) continue;
      SetFieldValue(kChannelKeys[c], IsDlgButtonChecked(static_cast<int>(id)) ? 1 : 0);
      SetFieldValue("RGB", Mask() == 7);
      CheckDlgButton(kRgb, Mask() == 7);
      return TRUE;
    }
    if (id == kInit || id == kExec) {
      RestoreUnappliedEdit();
      char command[32];
      std::snprintf(command, sizeof command, "FFCL=%X,%d", Mask(), id == kExec ? 1 : 0);
      ICameraPageHost* host = PageHost();
      if (!host) return TRUE;
      // The camera reports the calibration's steps; the page shows nothing of the outcome.
      if (id == kExec)
        host->SendCommandWithProgress(command, 30000, 18);
      else
        host->SendCommand(command, 20000, 1);
      return TRUE;
    }
    return CFlatFieldPage::OnCommand(wParam, lParam);
  }

 private:
  int Mask() const { return Shown("R") + 2 * Shown("G") + 4 * Shown("B"); }
};

}  // namespace

void RegisterCCam05_FFCDlg() {
  static const PageTable table = Cam05FfcTable(true);
  RegisterTablePage("CCam05_FFCDlg", table, [] { return std::make_unique<CCam05_FFCDlg>(table); });
}

}  // namespace sensorpanel
