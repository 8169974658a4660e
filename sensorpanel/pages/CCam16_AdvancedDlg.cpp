// Advanced page of camera types 6 and 7 (family 16): exposure, line rate, line trigger and strobe output.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam16_AdvancedDlg() {
  static const PageTable t = ReadsControlsFirst(Family15AdvancedTable(332, true));
  RegisterFamily15Advanced("CCam16_AdvancedDlg", t, 7);
}

}  // namespace sensorpanel
