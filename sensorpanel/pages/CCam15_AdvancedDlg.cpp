// Advanced page of camera types 8 and 9 (family 15): exposure and line trigger.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam15_AdvancedDlg() {
  static const PageTable t = ReadsControlsFirst(Family15AdvancedTable(396, false));
  RegisterFamily15Advanced("CCam15_AdvancedDlg", t, 9);
}

}  // namespace sensorpanel
