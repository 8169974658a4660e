/*
 * Sets up one FFC page from a single layout: kLayout shapes the table, the page object and the
 * registration, so a control id changed there reaches all three.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {254, {1003, 1004}, {1016, 1018, 1020}, {1022, 1021, 1023}, {1024, 1008, 1025}, 15, false, false, {-4095, 4095}, {1076, 1077, 1078, 1079}, false, 1117, 1118};

const PageTable& Table() {
  static const PageTable table = AreaFfcTable(kLayout, {}, {});
  return table;
}

class CCam12_FFCBlackDlg : public CAreaFfcPage {
 public:
  // PromptOverPage() runs once per page object, right after the base class has been given the
  // layout.
  CCam12_FFCBlackDlg() : CAreaFfcPage(Table(), "CCam12_FFCBlackDlg", kLayout) { PromptOverPage(); }
};

}  // namespace

void RegisterCCam12_FFCBlackDlg() {
  RegisterAreaFfcPage("CCam12_FFCBlackDlg", Table(), kLayout, [] { return std::make_unique<CCam12_FFCBlackDlg>(); });
}

}  // namespace sensorpanel
