/*
 * Sets up an FFC page with white balance rows added: one layout and one table feed both the page
 * object and its registration.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {205, {1003, 1004}, {1016, 1018, 1020}, {1022, 1021, 1023}, {1024, 1008, 1025}, 15, false, false, {-4095, 4095}, {1076, 1077, 1078, 1079}, false, 1117, 1118};

const PageTable& Table() {
  // The rows and their four wb keys are passed as separate arguments, so a change to one needs the
  // matching change in the other.
  static const PageTable table = AreaFfcTable(kLayout, AreaWhiteBalance(false, {{1418, 1419, 1420}, {1421, 1422, 1423}, {1424, 1425, 1426}}, {512, 2047}, 1427, 1428, 1429), {"wbpr", "wbpg", "wbpb", "wbcr"});
  return table;
}

class CCam12_FFCDlg : public CAreaFfcPage {
 public:
  CCam12_FFCDlg() : CAreaFfcPage(Table(), "CCam12_FFCDlg", kLayout) {}
};

}  // namespace

void RegisterCCam12_FFCDlg() {
  RegisterAreaFfcPage("CCam12_FFCDlg", Table(), kLayout, [] { return std::make_unique<CCam12_FFCDlg>(); });
}

}  // namespace sensorpanel
