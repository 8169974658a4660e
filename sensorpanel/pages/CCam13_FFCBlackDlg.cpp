/*
 * Sets up an FFC page without extra rows: the layout feeds the table, the page object and the
 * registration alike.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

// The values go by position; here the first id group has one entry and the second has four.
const AreaFfcLayout kLayout = {420, {1301}, {1304, 1305, 1306, 1313}, {1307, 1308, 1309}, {1310, 1311, 1312}, 8, false, false, {-4095, 4095}, {1296, 1297, 1298, 1299}, true, 1302, 1303};

const PageTable& Table() {
  static const PageTable table = AreaFfcTable(kLayout, {}, {});
  return table;
}

class CCam13_FFCBlackDlg : public CAreaFfcPage {
 public:
  CCam13_FFCBlackDlg() : CAreaFfcPage(Table(), "CCam13_FFCBlackDlg", kLayout) {}
};

}  // namespace

void RegisterCCam13_FFCBlackDlg() {
  RegisterAreaFfcPage("CCam13_FFCBlackDlg", Table(), kLayout, [] { return std::make_unique<CCam13_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
