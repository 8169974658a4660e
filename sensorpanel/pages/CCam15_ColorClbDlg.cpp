// Colour correction of camera type 8 (family 15): matrix, mode and parity correction.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam15_ColorClbDlg() {
  static const PageTable t = ColorCorrectionTable(399, false);
  RegisterColorCorrection("CCam15_ColorClbDlg", t);
}

}  // namespace sensorpanel
