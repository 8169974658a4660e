/*
 * Sets up a variant of the shared CAreaFfcPage from a constant layout with limits of -4095..4095.
 * The table takes no extra rows or keys, and page and registration share it together with the
 * layout.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {436, {1230}, {1283, 1284, 1285, 1292, 1296}, {1286, 1287, 1288}, {1289, 1290, 1291}, 8, true, false, {-4095, 4095}, {1277, 1278, 1279, 1280}, true, 1281, 1282};

const PageTable& Table() {
  static const PageTable table = AreaFfcTable(kLayout, {}, {});
  return table;
}

class CCam19_FFCBlackDlg : public CAreaFfcPage {
 public:
  CCam19_FFCBlackDlg() : CAreaFfcPage(Table(), "CCam19_FFCBlackDlg", kLayout) {}
};

}  // namespace

void RegisterCCam19_FFCBlackDlg() {
  RegisterAreaFfcPage("CCam19_FFCBlackDlg", Table(), kLayout, [] { return std::make_unique<CCam19_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
