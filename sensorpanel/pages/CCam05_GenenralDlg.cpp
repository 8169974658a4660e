/*
 * Registers a general page from the shared family table, built with true.
 */
#include "pages_family05_10.h"

namespace sensorpanel {

void RegisterCCam05_GenenralDlg() {
  static const PageTable table = Cam05GeneralTable(true);
  RegisterPlainTablePage("CCam05_GenenralDlg", table);
}

}  // namespace sensorpanel
