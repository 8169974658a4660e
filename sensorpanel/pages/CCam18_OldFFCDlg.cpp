#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {162, {1003, 1004}, {1016, 1018, 1020}, {1022, 1021, 1023}, {1024, 1008, 1025}, 15, false, false, {-1023, 1023}, {1076, 1077, 1078, 1079}, false, 1117, 1118};

// This page's gain and offset labels say "Set".
PageTable WithSetLabels(PageTable t) {
  for (Field& f : t.fields) {
    if (f.key == "DIGN") f.caption = "Set Digital Gain:";
    if (f.key == "dios") f.caption = "Set Digital Offset:";
  }
  return t;
}

const PageTable& Table() {
  static const PageTable table = WithSetLabels(
      AreaFfcTable(kLayout, {Hidden(RadioRow("Invert Image:", {"Disable", "Enable"}, {1011, 1012}, "invt"))}, {"invt"}));
  return table;
}

// The older generation keeps the listed inversion without showing it.
class CCam18_OldFFCDlg : public CAreaFfcPage {
 public:
  CCam18_OldFFCDlg() : CAreaFfcPage(Table(), "CCam18_OldFFCDlg", kLayout) {}
};

}  // namespace

void RegisterCCam18_OldFFCDlg() {
  RegisterAreaFfcPage("CCam18_OldFFCDlg", Table(), kLayout, [] { return std::make_unique<CCam18_OldFFCDlg>(); });
}

}  // namespace sensorpanel
