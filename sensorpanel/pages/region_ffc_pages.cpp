// The flat-field pages of families 36, 43 and 45 (one reference level and a
// line list) and of the colour families 38 and 44 (a reference level per
// channel and the channels the calibration covers): correction, LP filter,
// reference mode and levels, the corrected region in steps of 16, the
// calibration steps, data mode, digital gain and offset; 36 adds gamma.
#include <cstdio>
#include <string>

#include "flat_field_page.h"
#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

enum : UINT {
  IDC_LP = 2225, IDC_LP_WIDTH = 2226, IDC_MODE_OFF = 2229, IDC_MODE_ON = 2230, IDC_INIT = 2234, IDC_EXEC = 2235,
  IDC_LINE = 1986, IDC_RGB = 2657, IDC_C = 2658, IDC_R = 2659, IDC_G = 2660, IDC_B = 2661,
};

struct Style {
  const char* pageClass;
  UINT idd;
  bool colour, lpShown, gamma;
  int refTop;                   // the reference levels' upper bound
  Range offset, width;          // the region before the model is known
  int dmodWait, ffcrWait, ffclWait;
  SensorRule region;            // the model's sensor (null: fixed)
};

SensorSize Cam38Sensor(const std::string& model) {
  if (model == "QJ6KCL-79KC") return {4096, 16};
  if (model == "QV32KCL-36KC" || model == "QV32KCL-36KC2") return {16384, 16};
  return {8192, 16};
}
SensorSize WideSensor(const std::string& model) { return {WideSensorByModel(model).width, 16}; }

const Style kStyles[] = {
    {"CCam36_FFCDlg", 382, false, false, true, 1023, {0, 8176}, {16, 8192}, 60000, 8000, 240000, WideSensor},
    {"CCam43_FFCDlg", 411, false, false, false, 1023, {0, 8176}, {16, 8192}, 60000, 8000, 240000, WideSensor},
    {"CCam45_FFCDlg", 361, false, true, false, 4095, {0, 8191}, {1, 8192}, 2000, 2000, 60000, nullptr},
    {"CCam38_FFCDlg", 387, true, false, false, 1023, {0, 8191}, {1, 8192}, 5000, 8000, 120000, Cam38Sensor},
    {"CCam44_FFCDlg", 367, true, true, false, 4095, {0, 8191}, {1, 8192}, 2000, 2000, 60000, nullptr},
};

PageTable MakeTable(const Style& s) {
  auto shown = [](Field f, bool visible) { return visible ? f : Hidden(f); };
  auto sendsNothing = [](Field f) { return With(f, &Field::restoreFirst, false); };
  Field correction = RadioRow("Correction:", {"Disable", "Enable"}, {2223, 2224}, "ffcr");
  correction.waitMs = s.ffcrWait;
  Field mode = RadioRow("Calibration Reference Mode:", {"Disable", "Enable"}, {IDC_MODE_OFF, IDC_MODE_ON}, "ffcm");
  mode.waitMs = 5000;
  std::vector<Field> fields{correction, shown(LowPassCheckRow(IDC_LP), s.lpShown),
                            shown(EditRow("Width:", {IDC_LP_WIDTH, 2227, 2228}, "lpfw", {1, 255}), s.lpShown), mode};
  if (s.colour) {
    // The camera takes "Refr=" and lists "refr"; REF_C is not offered.
    const char* const names[] = {"REF_R:", "REF_G:", "REF_B:", "REF_C:"};
    const char* const keys[] = {"Refr", "Refg", "Refb", "Refc"};
    for (int i = 0; i < 4; ++i) {
      const UINT id = 2632 + 3 * static_cast<UINT>(i);
      std::string read = keys[i];
      read[0] = 'r';
      fields.push_back(shown(ReadFrom(EditRow(names[i], {id, id + 1, id + 2}, keys[i], {128, s.refTop}), read), i < 3));
    }
  } else {
    fields.push_back(EditRow("DREF:", {2231, 2232, 2233}, "refm", {128, s.refTop}));
  }
  fields.push_back(Stepped(Aligned(EditRow("Offset:", {2207, 2208, 2209}, "ffcs", s.offset), 16), 16));
  // The width's arrows step the value the page holds, replacing a typed one.
  fields.push_back(
      With(Stepped(Aligned(EditRow("Width:", {2210, 2211, 2212}, "ffcw", s.width), 16), 16), &Field::stepFromShown, true));
  if (s.colour) {
    // One row: "Line Select:" and its boxes. The line selection sends
    // nothing, and puts no typed edit back.
    const char* const boxes[] = {"RGB", "C", "R", "G", "B"};
    fields.push_back(sendsNothing(Labelled(CheckRow(boxes[0], IDC_RGB, ""), "Line Select:")));
    for (int i = 1; i < 5; ++i)
      fields.push_back(sendsNothing(shown(OnSameRow(CheckRow(boxes[i], IDC_RGB + static_cast<UINT>(i), "")), i != 1)));
  } else {
    fields.push_back(sendsNothing(ComboRow("Line:", {"All"}, IDC_LINE, "")));
  }
  fields.push_back(ActionRow("Init", IDC_INIT, "", 0));
  fields.push_back(OnSameRow(ActionRow("Exec", IDC_EXEC, "", 0)));
  Field data = RadioRow("Data Mode:", {"Original", "Corrected", "Test Pattern1", "Test Pattern2"},
                        {2219, 2220, 2221, 2222}, "dmod");
  data.waitMs = s.dmodWait;
  fields.push_back(data);
  // A step of the gain is clamped to its limits again.
  fields.push_back(With(InExchangeForm(DecimalRow("Digital Gain:", {2236, 2237, 2238}, "dign", 0.01, 8.0, 0.001, "%.3f")),
                        &Field::stepClamps, true));
  fields.push_back(EditRow("Digital Offset:", {2239, 2240, 2241}, "dios", {-1023, 1023}));
  if (s.gamma) fields.push_back(GammaRow());
  // The calibration in "FFC", the output in "DIP", gamma above both.
  const auto id = [](UINT n) { return "#" + std::to_string(n); };
  std::vector<std::string> ffc{"ffcr", id(IDC_LP), "lpfw", "ffcm", "refm", "Refr", "Refg", "Refb", "Refc", "ffcs", "ffcw"};
  for (UINT n : {IDC_LINE, IDC_RGB, IDC_C, IDC_R, IDC_G, IDC_B, IDC_INIT, IDC_EXEC}) ffc.push_back(id(n));
  std::vector<FieldGroup> groups{{"FFC", ffc}, {"DIP", {"dmod", "dign", "dios"}}};
  if (s.gamma) groups.insert(groups.begin(), {"Gamma:", {"gama"}});
  return Grouped(PageTable{s.idd, std::move(fields),
                           {"dios", "dign", "dmod", "ffcm", "refm", "refr", "refg", "refb", "refc", "ffcs", "ffcw",
                            "ffcr", "gama", "lpfw"}},
                 std::move(groups));
}

class CRegionFfcPage : public CFlatFieldPage {
 public:
  CRegionFfcPage(const PageTable& table, const Style& style)
      : CFlatFieldPage(table, style.pageClass,
                       {IDC_LP, IDC_LP_WIDTH, IDC_MODE_OFF, IDC_MODE_ON,
                        style.colour ? std::vector<std::string>{"Refr", "Refg", "Refb", "Refc"}
                                     : std::vector<std::string>{"refm"},
                        true}),
        m_style(style) {}

  BOOL OnInitDialog() override {
    CFlatFieldPage::OnInitDialog();
    if (auto* line = static_cast<CComboBox*>(GetDlgItem(IDC_LINE))) line->SetCurSel(0);
    return TRUE;
  }

  void ReadCameraParams(int opened) override {
    CFlatFieldPage::ReadCameraParams(opened);
    // A camera just opened calibrates all colour channels.
    if (m_style.colour && opened)
      for (UINT id : {IDC_RGB, IDC_C, IDC_R, IDC_G, IDC_B}) CheckDlgButton(static_cast<int>(id), id != IDC_C);
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == IDC_INIT || id == IDC_EXEC)) return Calibrate(id == IDC_EXEC), TRUE;
    const BOOL handled = CFlatFieldPage::OnCommand(wParam, lParam);
    if (HIWORD(wParam) == BN_CLICKED && m_style.colour) FollowLineSelect(id);
    return handled;
  }

 protected:
  void AfterRead() override {
    CFlatFieldPage::AfterRead();
    if (!m_style.region || !PageHost()) return;
    const int n = m_style.region(PageHost()->CameraModel().str()).width;
    SetSpinRange("ffcs", {0, n - 16});
    SetSpinRange("ffcw", {16, n});
  }

 private:
  // "RGB" sets its three channels; a channel sets "RGB" when all three are on.
  void FollowLineSelect(UINT id) {
    if (id == IDC_RGB) {
      const bool on = IsDlgButtonChecked(IDC_RGB) != 0;
      for (UINT c : {IDC_R, IDC_G, IDC_B}) CheckDlgButton(static_cast<int>(c), on);
    } else if (id == IDC_R || id == IDC_G || id == IDC_B) {
      CheckDlgButton(IDC_RGB, IsDlgButtonChecked(IDC_R) && IsDlgButtonChecked(IDC_G) && IsDlgButtonChecked(IDC_B));
    }
  }

  void Calibrate(bool exec) {
    RestoreUnappliedEdit();
    ICameraPageHost* host = PageHost();
    if (!host) return;
    char command[32];
    if (m_style.colour) {
      const int mask = (IsDlgButtonChecked(IDC_R) ? 1 : 0) | (IsDlgButtonChecked(IDC_G) ? 2 : 0) |
                       (IsDlgButtonChecked(IDC_B) ? 4 : 0) | (IsDlgButtonChecked(IDC_C) ? 8 : 0);
      // No channel checked sends the mask 0 as it stands: the camera judges it.
      std::snprintf(command, sizeof command, "FFCL=%X,%d", mask, exec ? 1 : 0);
    } else {
      auto* line = static_cast<CComboBox*>(GetDlgItem(IDC_LINE));
      std::snprintf(command, sizeof command, "ffcl=%d,%d", (line ? line->GetCurSel() : 0) + 3, exec ? 1 : 0);
    }
    host->SendCommand(command, m_style.ffclWait, 1);
  }

  const Style& m_style;
};

}  // namespace

void RegisterRegionFfcPages() {
  static const std::vector<PageTable> tables = [] {
    std::vector<PageTable> t;
    for (const Style& style : kStyles) t.push_back(MakeTable(style));
    return t;
  }();
  for (size_t i = 0; i < tables.size(); ++i) {
    const PageTable& table = tables[i];
    const Style& style = kStyles[i];
    RegisterTablePage(style.pageClass, table, [&table, &style] { return std::make_unique<CRegionFfcPage>(table, style); });
  }
}

}  // namespace sensorpanel
