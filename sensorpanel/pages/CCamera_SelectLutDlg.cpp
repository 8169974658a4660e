/*
 * Registers CCamera_SelectLutDlg as a look-up-table page of the selection kind.
 */
#include "lut_pages.h"

namespace sensorpanel {

void RegisterCCamera_SelectLutDlg() { RegisterLutPage(LutKind::Select, "CCamera_SelectLutDlg"); }

}  // namespace sensorpanel
