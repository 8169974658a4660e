// The area-scan pages of families 01 to 04 and 21 to 23, and the shared tool pages.
#include "bad_pixel_pages.h"
#include "ffc_pages.h"
#include "lut_pages.h"
#include "view_pages.h"

namespace sensorpanel {

// The first four calls are the same as the body of RegisterArea1Pages, so a page added to or
// dropped from that set must be changed in both functions to keep them alike. From the LUT pages
// on, the calls are grouped by tool: LUT, bad pixel, flat field, then view.
void RegisterAreaScanIPages() {
  RegisterArea1Pictures();
  RegisterCCamera_TecDlg();
  RegisterCCam04TecDlg();
  RegisterCCam23TecDlg();
  RegisterCCam03_GeneralDlg();
  RegisterCCamera_LutDlg();
  RegisterCCamera_SelectLutDlg();
  RegisterCCamera_SelectGammaLutDlg();
  RegisterCCameraSaveBadPixelDlg();
  RegisterCCameraBadPixelDlg();
  RegisterCCam01_FFCBayerDlg();
  RegisterCCam01_FFCDlg();
  RegisterCCam02_FFCDlg();
  RegisterCCam03_FFCBlackDlg();
  RegisterCCam03_FFCDlg();
  RegisterCCam04_FFCBlackDlg();
  RegisterCCam04_FFCDlg();
  RegisterCCam22_FFCBlackDlg();
  RegisterCCam22_FFCDlg();
  RegisterCCam23_FFCDlg();
  RegisterCCam01_ViewBayerDlg();
  RegisterCCam01_ViewDlg();
  RegisterCCam02_ViewDlg();
  RegisterCCam03_ViewDlg();
  RegisterCCam04_ViewDlg();
  RegisterCCam22_ViewDlg();
  RegisterCCam23_ViewDlg();
  RegisterCCam11_ViewDlg();
  RegisterCCam21_ViewDlg();
}

}  // namespace sensorpanel
