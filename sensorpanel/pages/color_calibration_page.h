// The colour calibration pages of families 27 and 28: the 3 x 3 colour
// matrix (an element is sent when it is left changed, or by Enter), the
// colour correction switch, the spatial and the parallax correction; 28
// adds the strobescopic light switch (the camera's "enla" is 0 while on).
#pragma once

#include "pages_family26_30.h"

namespace sensorpanel {

void RegisterColorCalibrationPage(const std::string& pageClass, bool strobe);

}  // namespace sensorpanel
