/*
 * Extends the shared CAreaFfcPage with white balance rows, whose keys are passed beside them.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {252, {1389}, {1392, 1393, 1394}, {1396, 1397, 1398}, {1399, 1400, 1401}, 8, false, false, {-4095, 4095}, {1385, 1386, 1387, 1388}, false, 1390, 1391};

const PageTable& Table() {
  // The three id triples go with the three wbp keys and share the one range 512..2047. A row added
  // here needs its key in the list as well.
  static const PageTable table = AreaFfcTable(kLayout, AreaWhiteBalance(false, {{1373, 1374, 1375}, {1376, 1377, 1378}, {1379, 1381, 1380}}, {512, 2047}, 1382, 1383, 1384), {"wbpr", "wbpg", "wbpb", "wbcr"});
  return table;
}

class CCam18_FFCDlg : public CAreaFfcPage {
 public:
  CCam18_FFCDlg() : CAreaFfcPage(Table(), "CCam18_FFCDlg", kLayout) {}
};

}  // namespace

void RegisterCCam18_FFCDlg() {
  RegisterAreaFfcPage("CCam18_FFCDlg", Table(), kLayout, [] { return std::make_unique<CCam18_FFCDlg>(); });
}

}  // namespace sensorpanel
