// The area-scan pages of families 01 to 04 and 21 to 23, and the shared tool pages.
#include "pages.h"

namespace sensorpanel {

void RegisterAreaScanIPages() {}

}  // namespace sensorpanel
