/*
 * Registers the shared colour calibration page for family 28, flag true.
 */
#include "color_calibration_page.h"

namespace sensorpanel {

void RegisterCCam28_ColorClbDlg() { RegisterColorCalibrationPage("CCam28_ColorClbDlg", true); }

}  // namespace sensorpanel
