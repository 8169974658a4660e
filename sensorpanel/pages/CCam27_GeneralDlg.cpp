/*
 * Registers the shared colour General page for family 27, flag false.
 */
#include "colour_general_page.h"

namespace sensorpanel {

void RegisterCCam27_GeneralDlg() { RegisterColourGeneralPage("CCam27_GeneralDlg", false); }

}  // namespace sensorpanel
