// The line-scan pages of families 05, 06, 07, 09 and 10.
#include "pages.h"

namespace sensorpanel {

void RegisterFamily05To10Pages() {}

}  // namespace sensorpanel
