// The line-scan pages of families 08, 15, 16, 24 and 25.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam08_GeneralDlg();
void RegisterCCam08_AdvancedDlg();
void RegisterCCam24_GeneralDlg();
void RegisterCCam24_VGAGainDlg();
void RegisterCCam24_TapBalanceDlg();
void RegisterCCam24_AnalogOffsetDlg();
void RegisterCCam24_AdvancedDlg();
void RegisterCCam24_GammaDlg();
void RegisterCCam25_GeneralDlg();
void RegisterCCam25_AdvancedDlg();
void RegisterCCam25_FFCDlg();

void RegisterFamily08To25Pages() {
  RegisterCCam08_GeneralDlg();
  RegisterCCam08_AdvancedDlg();
  RegisterCCam24_GeneralDlg();
  RegisterCCam24_VGAGainDlg();
  RegisterCCam24_TapBalanceDlg();
  RegisterCCam24_AnalogOffsetDlg();
  RegisterCCam24_AdvancedDlg();
  RegisterCCam24_GammaDlg();
  RegisterCCam25_GeneralDlg();
  RegisterCCam25_AdvancedDlg();
  RegisterCCam25_FFCDlg();
}

}  // namespace sensorpanel
