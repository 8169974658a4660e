/*
 * Registers the table Cam37StyleTable builds for false, with a sensor size whose minimum width
 * also follows the model.
 */
#include "pages_family31_48.h"

namespace sensorpanel {

void RegisterCCam38_AdvancedDlg() {
  static const PageTable table = Cam37StyleTable(false);
  RegisterRoiViewPage("CCam38_AdvancedDlg", table, [](const std::string& model) {
    return model == "QJ6KCL-79KC" ? SensorSize{4096, 128} : SensorSize{8192, 256};
  });
}

}  // namespace sensorpanel
