/*
 * Extends the shared CAreaFfcPage with white balance rows for four channels.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {431, {1230}, {1283, 1284, 1285, 1292, 1296}, {1286, 1287, 1288}, {1289, 1290, 1291}, 8, true, false, {-4095, 4095}, {1277, 1278, 1279, 1280}, true, 1281, 1282};

const PageTable& Table() {
  // The four id triples go with the four wp keys and share the range 0..28671, while wbcr stands
  // for the remaining setting. The key list has to follow any change to the rows.
  static const PageTable table = AreaFfcTable(kLayout, AreaWhiteBalance(true, {{1268, 1269, 1270}, {1271, 1272, 1273}, {1293, 1294, 1295}, {1274, 1275, 1276}}, {0, 28671}, 1081, 1082, 1231), {"wprd", "wpgr", "wpgb", "wpbl", "wbcr"});
  return table;
}

class CCam19_FFCDlg : public CAreaFfcPage {
 public:
  CCam19_FFCDlg() : CAreaFfcPage(Table(), "CCam19_FFCDlg", kLayout) {}
};

}  // namespace

void RegisterCCam19_FFCDlg() {
  RegisterAreaFfcPage("CCam19_FFCDlg", Table(), kLayout, [] { return std::make_unique<CCam19_FFCDlg>(); });
}

}  // namespace sensorpanel
