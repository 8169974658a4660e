/*
 * Registers a region view page made of the shared region, readout and user ID rows alone, with the
 * sensor size looked up by model in WideSensorByModel.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam36_AdvancedDlg() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiViewRows();
    for (Field f : HorizontalReadoutRows({2622, 2623})) fields.push_back(f);
    fields.push_back(RoiViewUserIdRow());
    return PageTable{381, std::move(fields), {"binn", "hdir", "hmod", "sroi", "ricc", "rics", "urid"}, RoiViewPicture()};
  }();
  RegisterRoiViewPage("CCam36_AdvancedDlg", table, WideSensorByModel);
}

}  // namespace sensorpanel
