// The auto-exposure pages of families 19 and 20: the mode, the reference
// value, the exposure limits and the measuring region (columns stepped and
// aligned by 16), and on family 19 the auto gain and strategy.
#pragma once

#include "area_scan_pages.h"

namespace sensorpanel {

// The exposure rows; regionKeys are X start, width, Y start and height.
std::vector<Field> AutoExposureRows(const std::vector<std::string>& regionKeys);

}  // namespace sensorpanel
