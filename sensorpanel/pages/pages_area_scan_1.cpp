// The area-scan pages of families 01 to 04 and 21 to 23, and the shared tool pages.
#include "area1_pages.h"

namespace sensorpanel {

void RegisterAreaScanIPages() {
  RegisterArea1Pictures();
  RegisterCCamera_TecDlg();
  RegisterCCam04TecDlg();
  RegisterCCam23TecDlg();
}

}  // namespace sensorpanel
