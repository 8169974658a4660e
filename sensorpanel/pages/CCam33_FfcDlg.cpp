/*
 * Registers a page whose table and factory both take FfcStyle::Cam33Colour and must match.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam33_FfcDlg() {
  RegisterTablePage("CCam33_FfcDlg", FfcStyleTable(FfcStyle::Cam33Colour),
                    [] { return MakeFfcStylePage(FfcStyle::Cam33Colour); });
}

}  // namespace sensorpanel
