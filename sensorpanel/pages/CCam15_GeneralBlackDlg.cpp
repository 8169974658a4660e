// General page of camera type 9 (family 15, mono): regions at least 96 wide.
#include "family15_16.h"

namespace sensorpanel {

void RegisterCCam15_GeneralBlackDlg() {
  static const Family15GeneralForm form{"CCam15_GeneralBlackDlg", 397, 8, 9, 96, 60000, false, false};
  static const PageTable t = Family15GeneralTable(form);
  RegisterFamily15General(form, t);
}

}  // namespace sensorpanel
