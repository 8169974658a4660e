#include <set>
#include <string>

#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

const PageTable& Table() {
  static const PageTable table = [] {
    std::vector<Field> fields = RoiViewRows();
    std::vector<Field> readout = HorizontalReadoutRows({2622, 2623});
    fields.insert(fields.end(), readout.begin(), readout.end());
    for (Field f : {DecimalRow("Factor:", {2214, 2215, 2216}, "lscf", 0.5, 2.0, 0.001, "%.3f"),
                    RadioRow("Correction:", {"Disable", "Enable"}, {2217, 2218}, "lscr"), UserIdRow()})
      fields.push_back(f);
    return PageTable{392, std::move(fields), {"binn", "hdir", "hmod", "sroi", "ricc", "rics", "lscf", "lscr", "urid"},
                     RoiViewPicture()};
  }();
  return table;
}

// The sensor width by model; models not known have the largest sensor.
int SensorWidth(const std::string& model) {
  static const std::set<std::string> k8192{"QJ12KCL-123KT", "QJ12KCL-81KT4", "QJ12KCL-139KM"};
  static const std::set<std::string> k4096{"QJ6KCL-246KM",   "QJ6KCL-66KT4",   "QJ6KCL-89KT", "QJ6KCL-66KIR4",
                                           "QJ6KCL-49KIR4", "QJ6KCL-49KN4", "QJ6KCL-89KIR"};
  return k8192.count(model) ? 8192 : k4096.count(model) ? 4096 : 16384;
}

class CCam34_AdvancedDlg : public CTablePage {
 public:
  CCam34_AdvancedDlg() : CTablePage(Table(), "CCam34_AdvancedDlg") {}

 protected:
  void BeforeRead() override { SetRoiViewWidth(*this, SensorWidth(PageHost() ? PageHost()->CameraModel().str() : "")); }
};

}  // namespace

void RegisterCCam34_AdvancedDlg() {
  RegisterTablePage("CCam34_AdvancedDlg", Table(), [] { return std::make_unique<CCam34_AdvancedDlg>(); });
}

}  // namespace sensorpanel
