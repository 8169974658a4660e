/*
 * Registers a page whose table and factory both take FfcStyle::Cam33Black, so the two agree.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam33_FfcBlackDlg() {
  RegisterTablePage("CCam33_FfcBlackDlg", FfcStyleTable(FfcStyle::Cam33Black),
                    [] { return MakeFfcStylePage(FfcStyle::Cam33Black); });
}

}  // namespace sensorpanel
