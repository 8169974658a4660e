// Text of the board configuration file, apart from the file itself (shared by
// the parameter manager, its tests and the reader's fuzz target).
#pragma once

#include <string>
#include <vector>

#include "ZunBoardSettings.h"

class ZunPrmManager;

struct ConfigParse {
  int status = 0;
  // Named-parameter lines in file order.
  struct Named {
    std::string name;
    uint32_t value;
  };
  std::vector<Named> named;
};

// The exact bytes the writer puts on disk.
std::string FormatConfiguration(const ZunPrmManager& manager);
// Parses the settings rows into `settings` only when the whole file is sound
// (status 1); a bad file leaves `settings` untouched (status 9 or 10).
ConfigParse ParseConfiguration(const std::string& data, ZunBoardSettings& settings);
