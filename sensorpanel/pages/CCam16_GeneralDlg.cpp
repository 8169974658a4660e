// General page of camera type 6 (family 16, colour), the one with the analog offset.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam16_GeneralDlg() {
  static const Family15GeneralForm form{"CCam16_GeneralDlg", 331, 6, 7, 32, 60000, true, true};
  static const PageTable t = Family15GeneralTable(form);
  RegisterFamily15General(form, t);
}

}  // namespace sensorpanel
