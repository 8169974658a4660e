#include "pages_family31_48.h"

namespace sensorpanel {
namespace {

// The TDI View pages of families 44 and 45: binning without a listing; 44
// has the RB channel mode and a 4096 sensor once listed, 45 shows two line
// modes and keeps its 8192 ranges.
PageTable Cam44StyleTable(UINT idd, bool cam44) {
  std::vector<Field> fields = RoiViewRows();
  for (Field f : HorizontalReadoutRows({}, false)) fields.push_back(f);
  if (cam44) fields.push_back(RadioRow("RB Channel Mode:", {"Default", "Reverse"}, {1048, 1056}, "rbmd"));
  Field modes = cam44 ? Hidden(LineModeRadios("TDI Mode:", {"Average", "Sum", "Line1", "Line2"}))
                      : LineModeRadios("TDI Mode:", {"Average", "Sum", "Line1", "Line2"});
  fields.push_back(modes);
  return PageTable{idd, std::move(fields), {"rbmd", "binn", "hdir", "lmod", "sroi", "ricc", "rics"}, RoiViewPicture()};
}

SensorSize Sensor4096(const std::string&) { return {4096, 128}; }

const PageTable& Table45() {
  static const PageTable table = Cam44StyleTable(362, false);
  return table;
}

class CCam45_AdvancedDlg : public CTablePage {
 public:
  CCam45_AdvancedDlg() : CTablePage(Table45(), "CCam45_AdvancedDlg") {}
  BOOL OnInitDialog() override {
    CTablePage::OnInitDialog();
    // Only "Average" and "Sum" are offered.
    for (int id : {1675, 1676})
      if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    return TRUE;
  }
};

}  // namespace

void RegisterCCam44_AdvancedDlg() {
  static const PageTable table = Cam44StyleTable(365, true);
  RegisterRoiViewPage("CCam44_AdvancedDlg", table, Sensor4096);
}

void RegisterCCam45_AdvancedDlg() {
  RegisterTablePage("CCam45_AdvancedDlg", Table45(), [] { return std::make_unique<CCam45_AdvancedDlg>(); });
}

}  // namespace sensorpanel
