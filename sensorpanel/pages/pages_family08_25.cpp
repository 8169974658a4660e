// The line-scan pages of families 08, 15, 16, 24 and 25.
#include "linescan_page.h"

namespace sensorpanel {

void RegisterCCam08_GeneralDlg();
void RegisterCCam08_AdvancedDlg();
void RegisterCCam15_GeneralDlg();
void RegisterCCam15_GeneralBlackDlg();
void RegisterCCam15_AdvancedDlg();
void RegisterCCam15_ColorClbDlg();
void RegisterCCam15_FfcBlackDlg();
void RegisterCCam16_GeneralDlg();
void RegisterCCam16_GeneralBlackDlg();
void RegisterCCam16_AdvancedDlg();
void RegisterCCam16_WhiteBalanceDlg();
void RegisterCCam16_FfcDlg();
void RegisterCCam16_FfcBlackDlg();
void RegisterCCam16_DipBlackDlg();
void RegisterCCam16_ColorClbDlg();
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
  RegisterCCam15_GeneralDlg();
  RegisterCCam15_GeneralBlackDlg();
  RegisterCCam15_AdvancedDlg();
  RegisterCCam15_ColorClbDlg();
  RegisterCCam15_FfcBlackDlg();
  RegisterCCam16_GeneralDlg();
  RegisterCCam16_GeneralBlackDlg();
  RegisterCCam16_AdvancedDlg();
  RegisterCCam16_WhiteBalanceDlg();
  RegisterCCam16_FfcDlg();
  RegisterCCam16_FfcBlackDlg();
  RegisterCCam16_DipBlackDlg();
  RegisterCCam16_ColorClbDlg();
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
