// The DIP page of families 27 and 28: flat-field correction with its LP
// filter, reference levels per line and region, the line-select mask of the
// calibration, data mode, digital gain and offset, the camera-side FFC sets,
// and the camera's two flat-field tables (16 rows of 8320 columns each)
// moved to and from a data file of 8320 lines of 32 values.
#pragma once

#include "flat_field_page.h"

namespace sensorpanel {

// family28: each table write and save is tried up to three times.
const PageTable& FfcDataTable(bool family28);
std::unique_ptr<CCameraPage> MakeFfcDataPage(bool family28);

// The values of a table-row reply: the text between each "=" and the CR
// after it, up to the first line without one.
std::vector<int> ParseTableRowReply(const std::string& reply);

}  // namespace sensorpanel
