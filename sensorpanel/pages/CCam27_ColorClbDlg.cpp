/*
 * Registers the shared colour calibration page for family 27, flag false.
 */
#include "color_calibration_page.h"

namespace sensorpanel {

void RegisterCCam27_ColorClbDlg() { RegisterColorCalibrationPage("CCam27_ColorClbDlg", false); }

}  // namespace sensorpanel
