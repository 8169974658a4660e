// General page of camera type 8 (family 15, colour).
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam15_GeneralDlg() {
  static const Family15GeneralForm form{"CCam15_GeneralDlg", 398, 8, 9, 32, 20000, false, true};
  static const PageTable t = Family15GeneralTable(form);
  RegisterFamily15General(form, t);
}

}  // namespace sensorpanel
