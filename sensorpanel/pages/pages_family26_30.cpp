// The line-scan pages of families 26 to 30.
#include "pages.h"

namespace sensorpanel {

void RegisterFamily26To30Pages() {}

}  // namespace sensorpanel
