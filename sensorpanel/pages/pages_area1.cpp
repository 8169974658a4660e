/*
 * Registers the Area1 pictures and three TecDlg page classes in one call.
 */
#include "area1_pages.h"

namespace sensorpanel {

void RegisterArea1Pages() {
  RegisterArea1Pictures();
  RegisterCCamera_TecDlg();
  RegisterCCam04TecDlg();
  RegisterCCam23TecDlg();
}

}  // namespace sensorpanel
