#include "pages_family31_48.h"

namespace sensorpanel {

// The View pages of families 37 and 38: the TDI factor, RB channel mode and
// user-defined ID; 37 chooses the line mode, 38 needs wider regions on 8192.
PageTable Cam37StyleTable(bool cam37) {
  std::vector<Field> fields = RoiViewRows();
  for (Field f : HorizontalReadoutRows({1049, 1057})) {
    // Family 38 shows a refused binning's previous choice at once.
    if (f.key == "binn" && !cam37) f.refusedStays = false;
    fields.push_back(f);
  }
  fields.push_back(RadioRow("RB Channel Mode:", {"Default", "Reverse"}, {1048, 1056}, "rbmd"));
  fields.push_back(RoiViewUserIdRow());
  // The listed factor shows in the data exchange's own form (1.2345).
  fields.push_back(With(RestoredAs(DecimalRow("Time Delay Integration:", {1670, 1671, 1721}, "spap", 0.5, 2.0, 0.001,
                                              "%.3f", 2000, OnSuccess::List, 5000),
                                   "%.3f", true),
                        &Field::shownFormat, std::string("%.15g")));
  if (cam37) {
    Field lines = IndexCombo("Line Mode:", {"Line1", "Line2", "2Lines Sum", "2Lines Average"}, 1984, "lmod", 8000);
    lines.values = {1, 2, 5, 6};
    // A listed value that names no line mode shows none.
    fields.push_back(lines);
  }
  return PageTable{cam37 ? 437u : 438u, std::move(fields),
                   {"rbmd", "hmod", "binn", "hdir", "lmod", "sroi", "ricc", "rics", "spap", "urid"}, RoiViewPicture()};
}

void RegisterCCam37_AdvancedDlg() {
  static const PageTable table = Cam37StyleTable(true);
  RegisterRoiViewPage("CCam37_AdvancedDlg", table, [](const std::string& model) {
    return SensorSize{model == "QJ6KCL-79KC" ? 4096 : 8192, 128};
  });
}

}  // namespace sensorpanel
