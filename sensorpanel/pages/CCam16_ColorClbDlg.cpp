// Colour correction of camera type 6 (family 16): matrix, mode, parity correction, saturation and denoise.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam16_ColorClbDlg() {
  static const PageTable t = ColorCorrectionTable(336, true);
  RegisterColorCorrection("CCam16_ColorClbDlg", t);
}

}  // namespace sensorpanel
