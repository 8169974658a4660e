/*
 * Calls the six General page registrations directly, then the four group functions, which register
 * their own page classes in turn.
 */
#include "pages.h"

namespace sensorpanel {

void RegisterCameraPages() {
  RegisterCCam01_GeneralDlg();
  RegisterCCam02_GeneralDlg();
  RegisterCCam04_GeneralDlg();
  RegisterCCam21_GeneralDlg();
  RegisterCCam22_GeneralDlg();
  RegisterCCam23_GeneralDlg();
  RegisterFamily05To10Pages();
  RegisterFamily08To25Pages();
  RegisterAreaScanIPages();
  RegisterAreaScanIIPages();
}

}  // namespace sensorpanel
