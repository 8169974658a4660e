/*
 * Sets up a flat-field page from one layout constant, which the table, the page object and the
 * registration all receive, so that they work on the same control ids.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {149, {1003, 1004}, {1016, 1018, 1020}, {1022, 1021, 1023}, {1024, 1008, 1025}, 15, false, false, {-1023, 1023}, {1076, 1077, 1078, 1079}, false, 1117, 1118};

const PageTable& Table() {
  // The invert switch is added to the shared rows, with its key passed alongside.
  static const PageTable table = AreaFfcTable(kLayout, {RadioRow("Invert Image:", {"Disable", "Enable"}, {1011, 1012}, "invt")}, {"invt"});
  return table;
}

class CCam49_FFCDlg : public CAreaFfcPage {
 public:
  CCam49_FFCDlg() : CAreaFfcPage(Table(), "CCam49_FFCDlg", kLayout) {}
};

}  // namespace

void RegisterCCam49_FFCDlg() {
  RegisterAreaFfcPage("CCam49_FFCDlg", Table(), kLayout, [] { return std::make_unique<CCam49_FFCDlg>(); });
}

}  // namespace sensorpanel
