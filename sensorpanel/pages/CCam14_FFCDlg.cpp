/*
 * Sets up an FFC page with no extra rows: kLayout supplies the table, the page object and the
 * registration.
 */
#include "area_ffc.h"

namespace sensorpanel {
namespace {

const AreaFfcLayout kLayout = {280, {1909, 1910}, {1913, 1914, 1915}, {1916, 1918, 1917}, {1919, 1920, 1921}, 15, false, false, {-4095, 4095}, {1905, 1906, 1907, 1908}, false, 1911, 1912};

const PageTable& Table() {
  static const PageTable table = AreaFfcTable(kLayout, {}, {});
  return table;
}

class CCam14_FFCDlg : public CAreaFfcPage {
 public:
  // PromptOverPage() is called at construction, before the caller gets the page object.
  CCam14_FFCDlg() : CAreaFfcPage(Table(), "CCam14_FFCDlg", kLayout) { PromptOverPage(); }
};

}  // namespace

void RegisterCCam14_FFCDlg() {
  RegisterAreaFfcPage("CCam14_FFCDlg", Table(), kLayout, [] { return std::make_unique<CCam14_FFCDlg>(); });
}

}  // namespace sensorpanel
