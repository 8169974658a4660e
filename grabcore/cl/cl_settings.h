// The Camera Link code works on the board settings record of the parameter
// manager directly.
#pragma once

#include "ZunBoardSettings.h"

namespace grabcore::cl {
using ClSettings = ZunBoardSettings;
}
