/*
 * Registers the shared bad-pixel page with its flag set to true.
 */
#include "bad_pixel_pages.h"

namespace sensorpanel {

void RegisterCCameraSaveBadPixelDlg() { RegisterBadPixelPage(true, "CCameraSaveBadPixelDlg"); }

}  // namespace sensorpanel
