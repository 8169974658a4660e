/*
 * Registers CCamera_LutDlg as a look-up-table page of the editor kind.
 */
#include "lut_pages.h"

namespace sensorpanel {

void RegisterCCamera_LutDlg() { RegisterLutPage(LutKind::Editor, "CCamera_LutDlg"); }

}  // namespace sensorpanel
