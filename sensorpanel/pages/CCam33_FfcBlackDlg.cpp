#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam33_FfcBlackDlg() {
  RegisterTablePage("CCam33_FfcBlackDlg", FfcBlackTable(false), [] { return MakeFfcBlackPage(false); });
}

}  // namespace sensorpanel
