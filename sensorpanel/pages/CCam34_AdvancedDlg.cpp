/*
 * Builds a region view table once, from the shared region and readout rows plus a correction
 * factor, its switch and the user ID, and registers it with a sensor size found by model.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam34_AdvancedDlg() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiViewRows();
    for (Field f : HorizontalReadoutRows({2622, 2623})) fields.push_back(f);
    // The three decimals shown match the 0.001 given with the 0.5 to 2.0 range.
    fields.push_back(DecimalRow("Factor:", {2214, 2215, 2216}, "lscf", 0.5, 2.0, 0.001, "%.3f"));
    fields.push_back(RadioRow("Correction:", {"Disable", "Enable"}, {2217, 2218}, "lscr"));
    fields.push_back(RoiViewUserIdRow());
    return PageTable{392,
                     std::move(fields),
                     {"binn", "hdir", "hmod", "sroi", "ricc", "rics", "lscf", "lscr", "urid"},
                     RoiViewPicture(),
                     false,
                     0,
                     {{"Spatial Correction", {"lscf", "lscr"}}}};
  }();
  RegisterRoiViewPage("CCam34_AdvancedDlg", table, WideSensorByModel);
}

}  // namespace sensorpanel
