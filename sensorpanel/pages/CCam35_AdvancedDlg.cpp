#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiViewRows();
    Field binning = RadioRow("Horizontal Binning Mode:", {"1x1", "2x1"}, {2381, 2382}, "binn", OnSuccess::List, 5000);
    binning.waitMs = 6000;
    Field direction = RadioRow("Horizontal Scan Direction:", {"Left to Right", "Right to Left"}, {1660, 1661}, "hdir");
    direction.waitMs = 5000;
    Field speed = RadioRow("High Speed Mode:", {"Disable", "Enable"}, {1049, 1057}, "hmod", OnSuccess::List, 5000);
    speed.waitMs = 12000;
    for (Field f : {binning, direction, speed, RadioRow("RB Channel Mode:", {"Default", "Reverse"}, {1048, 1056}, "rbmd"),
                    UserIdRow()})
      fields.push_back(f);
    return PageTable{394, std::move(fields), {"rbmd", "hmod", "binn", "hdir", "sroi", "ricc", "rics", "urid"},
                     RoiViewPicture()};
  }();
  return table;
}

class CCam35_AdvancedDlg : public CTablePage {
 public:
  CCam35_AdvancedDlg() : CTablePage(Table(), "CCam35_AdvancedDlg") {}

 protected:
  void BeforeRead() override {
    SetRoiViewWidth(*this, PageHost() && PageHost()->CameraModel() == "QJ6KCL-79KC" ? 4096 : 8192);
  }
};

}  // namespace

void RegisterCCam35_AdvancedDlg() {
  RegisterTablePage("CCam35_AdvancedDlg", Table(), [] { return std::make_unique<CCam35_AdvancedDlg>(); });
}

}  // namespace sensorpanel
