// The General pages of families 27 and 28 (camera types 14 and 13): pre-ADC
// gain, pixel clock, sync, exposure id and double exposure, line period
// and exposure, white balance and its calibration, Camera Link mode (six
// modes on type 13, four on 14) and baud rate; 28 shows the enhanced mode.
#pragma once

#include "pages_family26_30.h"

namespace sensorpanel {

void RegisterColourGeneralPage(const std::string& pageClass, bool family28);

}  // namespace sensorpanel
