/*
 * Registers a general page from the shared family table, built with false.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam06_GenenralDlg() {
  static const PageTable table = Cam05GeneralTable(false);
  RegisterPlainTablePage("CCam06_GenenralDlg", table);
}

}  // namespace sensorpanel
