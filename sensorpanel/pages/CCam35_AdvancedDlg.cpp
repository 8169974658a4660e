/*
 * Builds a region view table from the shared rows plus the RB channel mode, and registers it with
 * a function that turns the model name into a sensor size.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam35_AdvancedDlg() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiViewRows();
    for (Field f : HorizontalReadoutRows({1049, 1057})) fields.push_back(f);
    fields.push_back(RadioRow("RB Channel Mode:", {"Default", "Reverse"}, {1048, 1056}, "rbmd"));
    fields.push_back(RoiViewUserIdRow());
    return PageTable{394, std::move(fields), {"rbmd", "hmod", "binn", "hdir", "sroi", "ricc", "rics", "urid"},
                     RoiViewPicture()};
  }();
  // A name other than this one, even an empty one, gives 8192.
  RegisterRoiViewPage("CCam35_AdvancedDlg", table, [](const std::string& model) {
    return SensorSize{model == "QJ6KCL-79KC" ? 4096 : 8192, 128};
  });
}

}  // namespace sensorpanel
