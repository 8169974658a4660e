#include <array>

#include "area_gain.h"

namespace sensorpanel {
namespace {

constexpr UINT kGainTaps[] = {1003, 1004, 1005, 1006, 1007}, kOffsetTaps[] = {1008, 1009, 1010, 1011, 1012};
const std::vector<UINT> kCalibration = {1194, 1195, 1078, 1079};

// The tap selectors stand unlabelled under the gain and the offset they choose
// for, as the dialog resource gives them.
const PageTable& Table() {
  static const PageTable table = ReadsControlsFirst(PageTable{
      204,
      Concat({{EditRow("Gain:", {1186, 1190, 1191}, "angn", {0, 900}),
               RadioRow("", {"All", "A", "B", "C", "D"}, {std::begin(kGainTaps), std::end(kGainTaps)}, "gain.tap"),
               EditRow("Offset:", {1187, 1189, 1188}, "anos", {0, 1023}),
               RadioRow("", {"All", "A", "B", "C", "D"}, {std::begin(kOffsetTaps), std::end(kOffsetTaps)},
                        "offset.tap"),
               BalanceSwitchRow({1192, 1193})},
              BalanceRows("TB_Gain", "tbg", {{1196, 1198, 1197}, {1199, 1200, 1201}, {1226, 1227, 1204}, {1202, 1205, 1203}},
                          {16384, 32768}),
              PairedCalibrationRows("tgcl", 1194, 1195, "Gain Calibration:"),
              BalanceRows("TB_Offset", "tbo", {{1030, 1092, 1031}, {1032, 1098, 1033}, {1034, 1093, 1035}, {1036, 1099, 1037}},
                          {0, 256}),
              PairedCalibrationRows("tocl", 1078, 1079, "Offset Calibration:")}),
      {"tbcr", "tbga", "tbgb", "tbgc", "tbgd", "tboa", "tbob", "tboc", "tbod"},
      {},
      false,
      14,  // the tap balance group fills the second column
      {{"Analog Gain && Offset", {"angn", "gain.tap", "anos", "offset.tap"}},
       {"Tap Balance", {"tbcr", "tbga", "tbgb", "tbgc", "tbgd", "tgcl=0", "tgcl=1", "tboa", "tbob", "tboc", "tbod",
                        "tocl=0", "tocl=1"}}}});
  return table;
}

// One gain and one offset edit serve the tap that its selector chooses: the
// edit shows that tap's remembered value and sends that tap's key; All sends
// the all-taps key and becomes every tap's value. Choosing a tap sends nothing.
class CCam12_GainOffsetDlg : public CAreaPage {
 public:
  CCam12_GainOffsetDlg() : CAreaPage(Table(), "CCam12_GainOffsetDlg") {}

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED)
      for (int t = 0; t < 5; ++t)
        if (id == kGainTaps[t] || id == kOffsetTaps[t]) {
          ChooseTap(id == kGainTaps[t] ? m_gain : m_offset, t);
          return TRUE;
        }
    return CAreaPage::OnCommand(wParam, lParam);
  }

 protected:
  std::string CommandKey(const Field& field) const override {
    const Taps* taps = TapsOf(field.key);
    if (!taps || taps->tap == 0) return field.key;
    return taps->stem + static_cast<char>('a' + taps->tap - 1);
  }
  void AfterRead() override {
    ICameraPageHost* host = PageHost();
    for (Taps* taps : {&m_gain, &m_offset}) {
      int v;
      for (int t = 0; t < 4 && host; ++t)
        if (host->GetParamInt((taps->stem + static_cast<char>('a' + t)).c_str(), &v)) {
          taps->applied[t + 1] = v;
          if (t == 0) taps->applied[0] = v;  // the camera lists no All value: tap A stands for it
        }
      Show(*taps);
    }
    ShowValues();
    EnableControls(kCalibration, Shown("tbcr") != 0);
  }
  void Accepted(const Field& field) override {
    if (field.key == "tbcr") EnableControls(kCalibration, Shown("tbcr") != 0);
    Taps* taps = TapsOf(field.key);
    if (!taps) return;
    const int v = Shown(field.key);
    if (taps->tap == 0) taps->applied.fill(v);
    else taps->applied[taps->tap] = v;
  }

 private:
  struct Taps {
    std::string key, stem, selector;
    std::array<int, 5> applied{};
    int tap = 0;
  };
  Taps* TapsOf(const std::string& key) const {
    auto* self = const_cast<CCam12_GainOffsetDlg*>(this);
    return key == m_gain.key ? &self->m_gain : key == m_offset.key ? &self->m_offset : nullptr;
  }
  void Show(const Taps& taps) {
    SetFieldValue(taps.selector, taps.tap);
    SetFieldValue(taps.key, taps.applied[taps.tap]);
  }
  void ChooseTap(Taps& taps, int tap) {
    taps.tap = tap;
    Show(taps);
    ShowValues();
  }
  Taps m_gain{"angn", "ang", "gain.tap"}, m_offset{"anos", "ano", "offset.tap"};
};

}  // namespace

void RegisterCCam12_GainOffsetDlg() {
  RegisterTablePage("CCam12_GainOffsetDlg", Table(), [] { return std::make_unique<CCam12_GainOffsetDlg>(); });
}

}  // namespace sensorpanel
