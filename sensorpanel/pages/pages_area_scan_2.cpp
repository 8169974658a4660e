// The area-scan II pages of families 11 to 14, 17 to 20 and 49.
#include "pages.h"

namespace sensorpanel {

void RegisterAreaScanIIPages() {}

}  // namespace sensorpanel
