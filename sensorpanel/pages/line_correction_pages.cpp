// The Correction pages of families 36, 38, 39, 44 and 45 (spatial and
// parallax correction, TDI delay, the vertical scan direction by page or by
// an input) and the colour-matrix pages of families 38 and 44.
#include <set>

#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

enum class Form { Cam36, Cam38, Cam39, Cam44, Cam45 };
enum : UINT { IDC_COARSE = 1984, IDC_INTERNAL = 2622, IDC_EXTERNAL = 2623 };

const char* ClassOf(Form f) {
  static const char* const kClasses[] = {"CCam36_CorrectionDlg", "CCam38_CorrectionDlg", "CCam39_CorrectionDlg",
                                         "CCam44_CorrectionDlg", "CCam45_CorrectionDlg"};
  return kClasses[static_cast<int>(f)];
}

// The boxes "Spatial Correction", "Vertical Scan Direction" (the four radio
// groups), "Parallax Correction" and "TDI" (fine adjust and coarse delay).
// A row the page shows or hides by the model keeps its place and is hidden
// from the start.
PageTable MakeTable(Form form) {
  const bool cam38 = form == Form::Cam38, all = form == Form::Cam44 || form == Form::Cam45;
  auto shown = [](Field f, bool visible) { return visible ? f : Hidden(f); };
  Field coarse = IndexCombo("TDI Coarse:", {"Delay1Line", "Delay2Line", "Delay3Line", "Delay4Line"}, IDC_COARSE, "zmod",
                            5000, cam38 ? OnSuccess::List : OnSuccess::Store);
  if (cam38) coarse.values = {1, 2, 3, 4};
  coarse.listingWins = cam38;
  Field source = RadioRow("Trigger Source:", {"General Input1", "General Input2", "CC3"}, {2626, 2627, 2628}, "sdet");
  source.values = {2, 3, 4};
  static const UINT kIdds[] = {380, 386, 389, 366, 364};
  PageTable table{
      kIdds[static_cast<int>(form)],
      {DecimalRow("Factor:", {2214, 2215, 2216}, "lscf", 0.5, 2, 0.001, "%.3f"),
       RadioRow("Correction:", {"Disable", "Enable"}, {2217, 2218}, "lscr"),
       shown(DecimalRow("Factor:", {2219, 2221, 2220}, "pxcf", cam38 ? -30 : -15, cam38 ? 30 : 15,
                        0.001, "%.3f"),
             cam38 || all),
       // The camera takes the fine adjustment as "Ldly" and lists it as "ldly".
       ReadFrom(DecimalRow("TDI Fine Adjust:", {1609, 1617, 1618}, "Ldly", -1, 1, 0.001, "%.3f"),
                "ldly"),
       shown(coarse, cam38 || all),
       RadioRow("Working Mode:", {"Internal Control", "External Control"},
                {IDC_INTERNAL, IDC_EXTERNAL}, "sdwm"),
       RadioRow("Control Type:", {"BottomToTop", "TopToBottom"}, {2624, 2625}, "sdit"),
       shown(source, all), RadioRow("Polarity:", {"Original", "Reverse"}, {2629, 2630}, "sdrv")},
      {"lscf", "lscr", "pxcf", "ldly", "sdwm", "sdit", "sdet", "sdrv", "zmod"}};
  table.groups = {{"Spatial Correction", {"lscf", "lscr"}},
                  {"Vertical Scan Direction", {"sdwm", "sdit", "sdet", "sdrv"}},
                  {"Parallax Correction", {"pxcf"}},
                  {"TDI", {"Ldly", "zmod"}}};
  return table;
}

// The rows shown by the model once the listing is read: family 36's fine
// adjust, family 38's coarse delay.
const char* ShownByModel(Form form) {
  return form == Form::Cam36 ? "Ldly" : form == Form::Cam38 ? "zmod" : nullptr;
}

class CCorrectionPage : public CTablePage {
 public:
  CCorrectionPage(const PageTable& table, Form form) : CTablePage(table, ClassOf(form)), m_form(form) {}

  BOOL OnInitDialog() override {
    CTablePage::OnInitDialog();
    if (const char* key = ShownByModel(m_form)) ShowField(key, false);
    return TRUE;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const BOOL handled = CTablePage::OnCommand(wParam, lParam);
    if (LOWORD(wParam) == IDC_INTERNAL || LOWORD(wParam) == IDC_EXTERNAL) EnableScanDirectionControls();
    return handled;
  }

 protected:
  void BeforeRead() override {
    if (m_form != Form::Cam38 || !PageHost()) return;
    const CString model = PageHost()->CameraModel();
    ShowField("zmod", model == "QJ12KCL-59KC" || model == "QJ6KCL-79KC");
    SetComboItems(IDC_COARSE, model == "QJ12KCL-59KC"
                                  ? std::vector<std::string>{"Delay1Line", "Delay2Line", "Delay3Line", "Delay4Line"}
                                  : std::vector<std::string>{"Delay1Line", "Delay2Line"});
    ShowField("pxcf", model != "QJ6KCL-79KC");
  }
  void AfterRead() override {
    EnableScanDirectionControls();
    if (m_form != Form::Cam36 || !PageHost()) return;
    static const std::set<std::string> kTdi{"QJ6KCL-66KT4",  "QJ6KCL-89KT",  "QJ6KCL-66KIR4",
                                            "QJ6KCL-49KIR4", "QJ6KCL-49KN4", "QJ6KCL-89KIR"};
    ShowField("Ldly", kTdi.count(PageHost()->CameraModel().str()) != 0);
  }

 private:
  // The page sets the direction itself, or an input with its polarity does.
  void EnableScanDirectionControls() {
    const bool external = Shown("sdwm") == 1;
    for (int id : {2624, 2625})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(!external);
    for (int id : {2626, 2627, 2628, 2629, 2630})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(external);
  }

  const Form m_form;
};

// The colour matrix of families 38 and 44 (-2047 .. 2047, each element sent
// when left changed or by Enter), the correction switch and, on 38, gamma.
PageTable ColourMatrixTable(bool cam38) {
  std::vector<Field> fields{CheckRow("Color Correction", 1230, "sclr")};
  std::vector<std::string> box{"sclr"};
  for (Field& element : ColourMatrixRows()) {
    box.push_back(element.key);
    fields.push_back(std::move(element));
  }
  std::vector<FieldGroup> groups{{"Color Correction", box}};
  if (cam38) {
    fields.push_back(GammaRow());
    groups.push_back({"Gamma:", {"gama"}});
  }
  // Red, red is the active edit until another takes the focus.
  return FirstEditActive(Grouped(PageTable{cam38 ? 385u : 369u, std::move(fields),
                                           {"clrr", "clrg", "clrb", "clgr", "clgg", "clgb", "clbr", "clbg", "clbb",
                                            "sclr", "gama"}},
                                 std::move(groups)));
}

// Gamma is offered on family 38 except on "QV" models, and on the one model
// whose firmware decides only with that firmware; its box goes with it.
class CCam38_ColorClbDlg : public CTablePage {
 public:
  explicit CCam38_ColorClbDlg(const PageTable& table) : CTablePage(table, "CCam38_ColorClbDlg") {}

 protected:
  void BeforeRead() override {
    ICameraPageHost* host = PageHost();
    if (!host) return;
    const std::string model = host->CameraModel().str();
    bool shown = model != "QJ6KCL-79KC" || host->GammaFirmware();
    if (model.find("QV") != std::string::npos) shown = false;
    ShowField("gama", shown);
  }
};

}  // namespace

void RegisterLineCorrectionPages() {
  RegisterFormPages<CCorrectionPage>(Form::Cam45, MakeTable, ClassOf);
  static const PageTable colour38 = ColourMatrixTable(true), colour44 = ColourMatrixTable(false);
  RegisterTablePage("CCam38_ColorClbDlg", colour38, [] { return std::make_unique<CCam38_ColorClbDlg>(colour38); });
  RegisterPlainTablePage("CCam44_ColorClbDlg", colour44);
}

}  // namespace sensorpanel
