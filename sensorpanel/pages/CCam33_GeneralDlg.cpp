#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = Cam32StyleGeneralTable(Cam32Style::Cam33Colour);
  return table;
}

// The tap numbers follow the camera type: 2, 4, 8, 10 on type 4, else 1 to 3.
class CCam33_GeneralDlg : public CTablePage {
 public:
  CCam33_GeneralDlg() : CTablePage(Table(), "CCam33_GeneralDlg") {}

 protected:
  void BeforeRead() override {
    const bool type4 = PageHost() && PageHost()->CameraType() == 4;
    SetComboItems(2405, type4 ? std::vector<std::string>{"2", "4", "8", "10"} : std::vector<std::string>{"1", "2", "3"});
    SetComboValues("clnk", type4 ? std::vector<int>{2, 4, 8, 10} : std::vector<int>{1, 2, 3});
  }
};

}  // namespace

void RegisterCCam33_GeneralDlg() {
  RegisterTablePage("CCam33_GeneralDlg", Table(), [] { return std::make_unique<CCam33_GeneralDlg>(); });
}

}  // namespace sensorpanel
