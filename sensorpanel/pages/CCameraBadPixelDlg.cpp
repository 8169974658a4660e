/*
 * Registers the shared bad-pixel page with its flag set to false.
 */
#include "bad_pixel_pages.h"

namespace sensorpanel {

void RegisterCCameraBadPixelDlg() { RegisterBadPixelPage(false, "CCameraBadPixelDlg"); }

}  // namespace sensorpanel
