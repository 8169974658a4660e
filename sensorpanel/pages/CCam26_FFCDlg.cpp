// The multi-lamp flat-field page of family 26: correction, LP filter,
// reference level and region, eight odd/even gains, the lamp modes, and
// the calibration of one lamp chosen from as many lamps as the TDIV mode
// has ("FFCX=<mask>,0" initialises, ",1" runs it with progress).
#include <cstdio>
#include <set>

#include "flat_field_page.h"
#include "pages_family26_30.h"

namespace sensorpanel {
namespace {

enum : UINT { IDC_LP_FILTER = 1003, IDC_LAMP_SELECT = 1018, IDC_INIT = 1019, IDC_EXEC = 1020 };

const PageTable& Table() {
  static const PageTable table = Wrapped([] {
    std::vector<Field> fields{
        WaitRadio("Correction:", {"Disable", "Enable"}, {1001, 1002}, "ffcr", 10000),
        LowPassCheckRow(IDC_LP_FILTER),
        EditRow("Width:", {1004, 1005, 1006}, "lpfw", {1, 255}),
        WaitRadio("Calibration Reference Mode:", {"Disable", "Enable"}, {1007, 1008}, "ffcm", 5000),
        EditRow("DREF:", {1009, 1010, 1011}, "dref", {128, 1023}),
        Stepped(Aligned(EditRow("Offset:", {1012, 1013, 1014}, "ffcs", {0, 8304}), 16), 16),
        Stepped(Aligned(EditRow("Width:", {1015, 1016, 1017}, "ffcw", {16, 8320}), 16), 16),
        // Not a camera setting: read when Init or Exec is pressed.
        ReadFrom(ComboRow("Lamp Select:", {"Lamp 1", "Lamp 2", "Lamp 3", "Lamp 4"}, IDC_LAMP_SELECT, ""), "lamp select"),
        ActionRow("Init", IDC_INIT, "", 20000),
        ActionRow("Exec", IDC_EXEC, "", 35000),
        WaitRadio("FFC Lamp Mode:", {"Lighting", "Flashing"}, {1021, 1022}, "ffct", 6000),
        WaitRadio("Lamp Mode:", {"Seperated", "Combined"}, {1023, 1024}, "lamp", 6000),
    };
    UINT id = 1030;
    for (const char* parity : {"Odd", "Even"})
      for (int n = 1; n <= 4; ++n, id += 3)
        fields.push_back(EditRow(std::to_string(n) + " " + parity + " Gain:", {id, id + 1, id + 2},
                                 "g" + std::to_string(n) + (parity[0] == 'O' ? "od" : "ev"), {256, 4095}));
    return PageTable{275, std::move(fields),
                     {"ffct", "lamp", "g1od", "g2od", "g3od", "g4od", "g1ev", "g2ev", "g3ev", "g4ev", "ffcm", "dref",
                      "ffcr", "lpfw", "ffcs", "ffcw"}};
  }());
  return table;
}

class CCam26FfcPage;
// The pages whose lamp list follows the Timing page (the main dialog holds one).
std::set<CCam26FfcPage*>& LivePages() {
  static std::set<CCam26FfcPage*> pages;
  return pages;
}

class CCam26FfcPage : public CFlatFieldPage {
 public:
  CCam26FfcPage() : CFlatFieldPage(Table(), "CCam26_FFCDlg", {IDC_LP_FILTER, 1004, 1007, 1008, {"dref"}}) {
    LivePages().insert(this);
  }
  ~CCam26FfcPage() override { LivePages().erase(this); }

  BOOL OnInitDialog() override {
    CFlatFieldPage::OnInitDialog();
    SetFieldValue("lamp select", 0);
    ShowValues();
    return TRUE;
  }

  // The list holds "Lamp 1" to the TDIV mode's last lamp; a selection past
  // the new end falls back to the first lamp.
  void RefreshLampSelect() {
    static const char* const kLamps[] = {"Lamp 1", "Lamp 2", "Lamp 3", "Lamp 4"};
    const int count = g_nTdivMode >= 0 && g_nTdivMode <= 2 ? g_nTdivMode + 2 : 0;
    auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_LAMP_SELECT));
    if (!list) return;
    const int selected = list->GetCurSel();
    SetComboItems(IDC_LAMP_SELECT, std::vector<std::string>(kLamps, kLamps + count));
    const int index = selected < 0 ? -1 : selected < count ? selected : 0;
    SetFieldValue("lamp select", index);
    list->SetCurSel(index);
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == IDC_INIT || id == IDC_EXEC)) {
      Calibrate(id == IDC_EXEC);
      return TRUE;
    }
    return CFlatFieldPage::OnCommand(wParam, lParam);
  }

 protected:
  void AfterRead() override {
    CFlatFieldPage::AfterRead();
    RefreshLampSelect();
  }

 private:
  // One bit per lamp; no selection calibrates none (mask 0).
  void Calibrate(bool execute) {
    ICameraPageHost* host = PageHost();
    if (!host) return;
    const int index = static_cast<CComboBox*>(GetDlgItem(IDC_LAMP_SELECT))->GetCurSel();
    char command[32];
    std::snprintf(command, sizeof command, "FFCX=%X,%d", index < 0 ? 0 : 1 << index, execute ? 1 : 0);
    if (execute)
      host->SendCommandWithProgress(command, 35000, 23);
    else
      host->SendCommand(command, 20000, 1);
  }
};

}  // namespace

void RefreshLampSelectPages() {
  for (CCam26FfcPage* page : LivePages()) page->RefreshLampSelect();
}

void RegisterCCam26_FFCDlg() {
  RegisterTablePage("CCam26_FFCDlg", Table(), [] { return std::make_unique<CCam26FfcPage>(); });
}

}  // namespace sensorpanel
