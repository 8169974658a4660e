/*
 * Registers CCamera_SelectGammaLutDlg as a look-up-table page of the gamma-selection kind.
 */
#include "lut_pages.h"

namespace sensorpanel {

void RegisterCCamera_SelectGammaLutDlg() { RegisterLutPage(LutKind::SelectGamma, "CCamera_SelectGammaLutDlg"); }

}  // namespace sensorpanel
