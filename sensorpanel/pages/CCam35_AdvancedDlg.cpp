#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiViewRows();
    std::vector<Field> readout = HorizontalReadoutRows({1049, 1057});
    fields.insert(fields.end(), readout.begin(), readout.end());
    for (Field f : {RadioRow("RB Channel Mode:", {"Default", "Reverse"}, {1048, 1056}, "rbmd"),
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
