/*
 * Registers the shared colour General page for family 28, flag true.
 */
#include "colour_general_page.h"

namespace sensorpanel {

void RegisterCCam28_GeneralDlg() { RegisterColourGeneralPage("CCam28_GeneralDlg", true); }

}  // namespace sensorpanel
