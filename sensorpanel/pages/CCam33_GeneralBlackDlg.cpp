#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam33_GeneralBlackDlg() {
  static const PageTable table = GeneralBlack32Table(false);
  RegisterPlainTablePage("CCam33_GeneralBlackDlg", table);
}

}  // namespace sensorpanel
