// General page of camera type 25 (family 08): gains, the Camera Link mode
// as one combined value, sync, scan direction, delay, exposure and line
// period, with the conflict reports of exposure, period and tap number.
#include "linescan_page.h"

namespace sensorpanel {
namespace {


// Tap number and data format travel as one "clnk" = 2 x tap + (format != 0).
constexpr UINT kTapCombo = 4020, kFormatCombo = 4021;

// "tap" and "format" are rows but are missing from the list of keys to read, because their values
// come out of "clnk" in ReadCameraParams.
const PageTable& General() {
  static const PageTable t = [] {
    Field pagn = ComboRow("Pre_ADC Gain:", {"x1", "x1.6", "x2", "x3.2"}, 4000, "pagn");
    pagn.waitMs = 5000;
    return PageTable{
        181,
        {pagn, StartsAt(EditRow("ADC Gain:", EditIds(4010), "adgn", {40, 160}), 40),
         WithConflict(ComboRow("Tap Number:", {"3Tap", "6Tap"}, kTapCombo, "tap"), kTapConflict),
         WithConflict(ComboRow("Data Format:", {"8bit", "10bit"}, kFormatCombo, "format"), kTapConflict),
         RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, {4030, 4031, 4032}, "sync"),
         ComboRow("Scan Direction:", {"Left to Right", "Right to Left"}, 4033, "hdir"),
         EditRow("Line Delay:", EditIds(4040), "dlay", {-2, 2}),
         WithConflict(StartsAt(EditRow("Exposure Time(us):", EditIds(4050), "texp", {1, 3200}), 10), kExposureConflict),
         WithConflict(StartsAt(EditRow("Line Period(us):", EditIds(4060), "tprd", {121, 3200}), 10), kPeriodConflict)},
        {"pagn", "sync", "hdir", "adgn", "texp", "dlay", "tprd"},
        {},
        false,
        0,
        {{"Gain", {"pagn", "adgn"}},
         {"CameraLink Mode", {"tap", "format"}},
         {"Exposure", {"sync", "hdir", "dlay", "texp", "tprd"}}}};
  }();
  return t;
}

class CCam08_GeneralDlg : public CLineScanPage {
 public:
  CCam08_GeneralDlg() : CLineScanPage(General(), "CCam08_GeneralDlg") {}

  void ReadCameraParams(int opened) override {
    CLineScanPage::ReadCameraParams(opened);
    int v;
    ICameraPageHost* host = PageHost();
    // Splits the combined value: 3 gives tap 1 ("6Tap") and format 1 ("10bit"), 2 gives "6Tap"
    // with "8bit". A missing value, or one outside 0 to 3, leaves both lists as they are.
    if (!host || !host->GetParamInt("clnk", &v) || v < 0 || v > 3) return;
    SetFieldValue("tap", v / 2);
    SetFieldValue("format", v % 2);
    ShowValues();
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    // Both lists are handled here in full, so the base page does not get to treat "tap" or
    // "format" as a setting of its own.
    if (id != kTapCombo && id != kFormatCombo) return CLineScanPage::OnCommand(wParam, lParam);
    if (HIWORD(wParam) != CBN_SELCHANGE) return TRUE;
    const int tap = static_cast<CComboBox*>(GetDlgItem(kTapCombo))->GetCurSel();
    const int format = static_cast<CComboBox*>(GetDlgItem(kFormatCombo))->GetCurSel();
    RestoreUnappliedEdit();
    const std::string key = id == kTapCombo ? "tap" : "format";
    // GetCurSel gives -1 when nothing is selected, so without a tap number nothing is sent. "6Tap"
    // with "10bit" sends 2 x 1 + 1, "clnk=3".
    if ((tap == 0 || tap == 1) &&
        SendFieldCommand(*FieldByKey(key), "clnk=" + std::to_string(2 * tap + (format != 0 ? 1 : 0))))
      SetFieldValue(key, id == kTapCombo ? tap : format);
    // The stored value changes only after an accepted send, so after a refusal this puts the
    // previous choice back in the list.
    ShowValues();
    return TRUE;
  }
};

}  // namespace

void RegisterCCam08_GeneralDlg() {
  RegisterTablePage("CCam08_GeneralDlg", General(), [] { return std::make_unique<CCam08_GeneralDlg>(); });
}

}  // namespace sensorpanel
