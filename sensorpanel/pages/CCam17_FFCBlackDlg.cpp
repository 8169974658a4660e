/*
 * Sets up a variant of the shared CAreaFfcPage from one constant layout of control ids and limits.
 * The table comes from that layout with no extra rows or keys, and page and registration use the
 * same two objects.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {242, {1301}, {1304, 1305, 1306, 1313}, {1307, 1308, 1309}, {1310, 1311, 1312}, 8, false, false, {-1023, 1023}, {1296, 1297, 1298, 1299}, false, 1302, 1303};

const PageTable& Table() {
  static const PageTable table = AreaFfcTable(kLayout, {}, {});
  return table;
}

class CCam17_FFCBlackDlg : public CAreaFfcPage {
 public:
  CCam17_FFCBlackDlg() : CAreaFfcPage(Table(), "CCam17_FFCBlackDlg", kLayout) {}
};

}  // namespace

void RegisterCCam17_FFCBlackDlg() {
  RegisterAreaFfcPage("CCam17_FFCBlackDlg", Table(), kLayout, [] { return std::make_unique<CCam17_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
