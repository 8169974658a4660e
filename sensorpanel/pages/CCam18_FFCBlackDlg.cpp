/*
 * Binds the shared CAreaFfcPage to a constant layout with limits of -4095..4095. Nothing is added
 * to the table that the layout yields, and the registration reuses both layout and table.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {251, {1406}, {1409, 1410, 1411}, {1412, 1413, 1414}, {1415, 1416, 1417}, 8, false, false, {-4095, 4095}, {1402, 1403, 1404, 1405}, false, 1407, 1408};

const PageTable& Table() {
  static const PageTable table = AreaFfcTable(kLayout, {}, {});
  return table;
}

class CCam18_FFCBlackDlg : public CAreaFfcPage {
 public:
  CCam18_FFCBlackDlg() : CAreaFfcPage(Table(), "CCam18_FFCBlackDlg", kLayout) {}
};

}  // namespace

void RegisterCCam18_FFCBlackDlg() {
  RegisterAreaFfcPage("CCam18_FFCBlackDlg", Table(), kLayout, [] { return std::make_unique<CCam18_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
