#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = Cam32StyleGeneralTable(Cam32Style::Cam33Colour);
  return table;
}

// The tap numbers follow the camera type: 2, 4, 8, 10 on type 4, else 1 to 3.
// A listed number no entry names leaves type 4's entry as it was; on the
// other types the number less one is the entry, so none is selected.
class CCam33_GeneralDlg : public CTablePage {
 public:
  CCam33_GeneralDlg() : CTablePage(Table(), "CCam33_GeneralDlg") {}

 protected:
  void BeforeRead() override {
    const bool type4 = Type4();
    SetComboItems(kTapNumber, type4 ? std::vector<std::string>{"2", "4", "8", "10"} : std::vector<std::string>{"1", "2", "3"});
    SetComboValues("clnk", type4 ? std::vector<int>{2, 4, 8, 10} : std::vector<int>{1, 2, 3});
  }
  void AfterRead() override {
    int taps = 0;
    if (Type4() || !PageHost() || !PageHost()->GetParamInt("clnk", &taps) || (taps >= 1 && taps <= 3)) return;
    SetFieldValue("clnk", -1);
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kTapNumber))) combo->SetCurSel(-1);
  }

 private:
  static constexpr int kTapNumber = 2405;
  bool Type4() const { return PageHost() && PageHost()->CameraType() == 4; }
};

}  // namespace

void RegisterCCam33_GeneralDlg() {
  RegisterTablePage("CCam33_GeneralDlg", Table(), [] { return std::make_unique<CCam33_GeneralDlg>(); });
}

}  // namespace sensorpanel
