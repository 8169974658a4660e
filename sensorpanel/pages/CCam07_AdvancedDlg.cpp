#include "pages_family05_10.h"

#include <climits>

namespace sensorpanel {
namespace {

constexpr UINT kInit = 1180, kExec = 1181, kReference = 1182, kDref = 1183;

const PageTable& Table() {
  static const PageTable table = [] {
    // The reference level has no spin, no Set and no clamp: it goes with
    // "Exec" only, as typed; the camera judges it.
    // It stands beside the "Reference" box, without a label of its own.
    Field dref = OnSameRow(EditRow("", {kDref, 0, 0}, "dref", {INT_MIN, INT_MAX}));
    dref.enter = false;
    PageTable t{198,
                {CommandButton("Init", kInit, "dcal=0", 200000), CommandButton("Exec", kExec, "", 200000),
                 CheckRow("Reference", kReference, "Reference"), dref, CheckRow("PRNU Correction", 1184, "prnu"),
                 RadioRow("", {"Original", "Corrected", "Test Pattern"}, {1185, 1186, 1187}, "dmod"),
                 IndexCombo("Line Mode:", {"1 Line Calculation", "2 Line Calculation", "4 Line Calculation"}, 1188,
                            "tmod", 2000),
                 IndexCombo("Line Selection:", {"0", "1", "2", "3"}, 1189, "lmod", 2000),
                 IndexCombo("Calculation Mode:", {"Average", "Sum"}, 1190, "smod", 2000),
                 IndexCombo("Horizontal:", {"Left to Right", "Right to Left"}, 1191, "hdir", 2000),
                 IndexCombo("Vertical:", {"Top to Bottom", "Bottom to Top"}, 1192, "vdir", 2000),
                 IndexCombo("CC3 Control:", {"Disable", "Top to Bottom", "Bottom to Top"}, 1193, "vext", 2000),
                 BaudRow(1194, LineScanRates())},
                {"dmod", "baud", "hdir", "vdir", "vext", "prnu", "tmod", "lmod", "smod", "dref"}};
    t.swallowRightButton = true;
    t.groups = {{"PRNU Correction", {"dcal=0", "#" + std::to_string(kExec), "Reference", "dref", "prnu"}},
                {"Data Mode", {"dmod"}},
                {"TDI", {"tmod", "lmod", "smod"}},
                {"Scan Direction", {"hdir", "vdir", "vext"}},
                {"CameraLink Port", {"baud"}}};
    return t;
  }();
  return table;
}

const Field& FieldOfTable(const std::string& key) {
  for (const Field& f : Table().fields)
    if (f.key == key) return f;
  return Table().fields.front();
}

// "Exec" calibrates against the reference level when "Reference" is checked.
class CCam07_AdvancedDlg : public CTablePage {
 public:
  CCam07_AdvancedDlg() : CTablePage(Table(), "CCam07_AdvancedDlg") {}
  BOOL OnInitDialog() override {
    CTablePage::OnInitDialog();
    SetFieldValue("Reference", 1);
    CheckDlgButton(kReference, 1);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED && id == kReference) {
      SetFieldValue("Reference", IsDlgButtonChecked(kReference) ? 1 : 0);
      if (CWnd* edit = GetDlgItem(kDref)) edit->EnableWindow(IsDlgButtonChecked(kReference) ? TRUE : FALSE);
      return TRUE;
    }
    if (code == BN_CLICKED && id == kExec) {
      Execute();
      return TRUE;
    }
    const BOOL handled = CTablePage::OnCommand(wParam, lParam);
    // The level has no Set: what the user leaves in the edit is the one "Exec"
    // uses, and other controls do not put the listed one back.
    if (code == EN_KILLFOCUS && id == kDref) {
      BOOL read = FALSE;
      const int level = static_cast<int>(GetDlgItemInt(kDref, &read, TRUE));
      if (read) SetFieldValue("dref", level);
    }
    return handled;
  }

 private:
  void Execute() {
    const Field& exec = FieldOfTable("");
    if (!IsDlgButtonChecked(kReference)) {
      SendFieldCommand(exec, "dcal=1");
      return;
    }
    BOOL read = FALSE;
    const int level = static_cast<int>(GetDlgItemInt(kDref, &read, TRUE));
    if (!read) return;
    const Field& dref = FieldOfTable("dref");
    if (SendFieldCommand(dref, "dref=" + std::to_string(level))) SendFieldCommand(exec, "dcal=2");
  }
};

}  // namespace

void RegisterCCam07_AdvancedDlg() {
  RegisterTablePage("CCam07_AdvancedDlg", Table(), [] { return std::make_unique<CCam07_AdvancedDlg>(); });
}

}  // namespace sensorpanel
