// What the line-scan III and TDI pages (families 31 to 35 and 46 to 48)
// share: their table builders.
#pragma once

#include "pages.h"

namespace sensorpanel {

// The Advanced page of the TDI cameras in its three forms.
enum class TdiAdvanced { Cam46, Cam47, Cam48 };
PageTable TdiAdvancedTable(TdiAdvanced form);

// A combo box sent with its index and a wait of its own.
Field IndexCombo(std::string caption, std::vector<std::string> items, UINT id, std::string key, int waitMs,
                 OnSuccess after = OnSuccess::Store);

}  // namespace sensorpanel
