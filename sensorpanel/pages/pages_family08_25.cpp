// The line-scan pages of families 08, 15, 16, 24 and 25.
#include "pages.h"

namespace sensorpanel {

void RegisterFamily08To25Pages() {}

}  // namespace sensorpanel
