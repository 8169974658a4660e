#include "linescan_page.h"
#include "pages_family05_10.h"

namespace sensorpanel {
namespace {

constexpr UINT kTap = 1124, kFormat = 1125;

// The reports of a refused tap number or format, exposure and line period.

const PageTable& Table() {
  static const PageTable table = [] {
    Field gain = With(ReadFrom(DecimalRow("Digital Gain:", {1135, 1136, 1137}, "DIGN", 0.01, 8, 0.001, "%.3f"), "dign"),
                      &Field::stepClamps, true);
    Field offset = ReadFrom(EditRow("Digital Offset:", {1138, 1139, 1140}, "DIOS", {-1023, 1023}), "dios");
    Field tap = WithConflict(IndexCombo("Tap Number:", {"4Tap", "8Tap", "10Tap"}, kTap, "tap", 2000), kTapConflict);
    // Enter sends the line period as typed; leaving the edit clamps it.
    Field period = WithConflict(EditRow("Line Period(us):", {1132, 1133, 1134}, "tprd", {0, INT_MAX}), kPeriodConflict);
    period.enterClamps = false;
    Field format = WithConflict(IndexCombo("Data Format:", {"8bit", "10bit"}, kFormat, "format", 2000), kTapConflict);
    return ExchangedDecimals(PageTable{
        197,
        {IndexCombo("Pre_ADC Gain:", {"x1", "x1.6", "x2", "x3.2"}, 1120, "pagn", 5000),
         EditRow("ADC Gain:", {1121, 1122, 1123}, "adgn", {40, 160}), gain, offset, tap, format,
         RadioRow("Sync Mode:", {"Free Run", "External Pulse", "External PWM"}, {1126, 1127, 1128}, "sync"),
         WithConflict(EditRow("Exposure Time(us):", {1129, 1130, 1131}, "texp", {0, INT_MAX}), kExposureConflict),
         period,
         CheckRow("Maximum Exposure", 1141, "tmax")},
        {"pagn", "sync", "dign", "dios", "adgn", "texp", "tmax", "tprd"},
        {},
        false,
        0,
        {{"Gain && Offset", {"pagn", "adgn", "DIGN", "DIOS"}},
         {"CameraLink Mode", {"tap", "format"}},
         {"Exposure", {"sync", "texp", "tprd", "tmax"}}}});
  }();
  return table;
}

// The tap number and the data format are one camera setting: "clnk" = tap x 2 + format.
class CCam07_GeneralDlg : public CTablePage {
 public:
  CCam07_GeneralDlg() : CTablePage(Table(), "CCam07_GeneralDlg") {}
  BOOL OnInitDialog() override {
    CTablePage::OnInitDialog();
    SetFieldValue("adgn", 40);  // until the camera tells
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE && (id == kTap || id == kFormat)) {
      ChooseLinkMode(id);
      return TRUE;
    }
    return CTablePage::OnCommand(wParam, lParam);
  }

 protected:
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    int v;
    // Five modes: 4Tap to 10Tap at 8 bits, 4Tap and 8Tap at 10 bits; any other
    // value (10Tap at 10 bits, 5, included) leaves both lists as they are.
    if (!host || !host->GetParamInt("clnk", &v) || v < 0 || v > 4) return;
    SetFieldValue("tap", v / 2);
    SetFieldValue("format", v % 2);
    ShowValues();
  }

 private:
  void ChooseLinkMode(UINT changed) {
    const int tap = static_cast<CComboBox*>(GetDlgItem(kTap))->GetCurSel();
    const int format = static_cast<CComboBox*>(GetDlgItem(kFormat))->GetCurSel();
    if (tap < 0) return;
    RestoreUnappliedEdit();
    const std::string key = changed == kTap ? "tap" : "format";
    const Field* field = nullptr;
    for (const Field& f : Table().fields)
      if (f.key == key) field = &f;
    if (SendFieldCommand(*field, "clnk=" + std::to_string(tap * 2 + (format < 0 ? 0 : format))))
      SetFieldValue(key, changed == kTap ? tap : format);
    ShowValues();
  }
};

}  // namespace

void RegisterCCam07_GeneralDlg() {
  RegisterTablePage("CCam07_GeneralDlg", Table(), [] { return std::make_unique<CCam07_GeneralDlg>(); });
}

}  // namespace sensorpanel
