// Camera type (1 to 61) and, for types 49 and 50, the sensor mode, from the
// model text a camera reports.
#pragma once

#include <string>

namespace sensorpanel {

struct CameraModel {
  int type = 0;         // 0: not known
  int sensorMode = -1;  // 0 to 3 for types 49 and 50, else -1
};

CameraModel RecognizeCameraModel(const std::string& model);

}  // namespace sensorpanel
