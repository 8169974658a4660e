// General page of camera type 7 (family 16, mono).
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam16_GeneralBlackDlg() {
  static const Family15GeneralForm form{"CCam16_GeneralBlackDlg", 346, 6, 7, 32, 60000, false, true};
  static const PageTable t = Family15GeneralTable(form);
  RegisterFamily15General(form, t);
}

}  // namespace sensorpanel
