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

// Whether the loaded values that the boards convert into register values are
// ones their setters take: a trigger frequency of at least 1 and times of 0 or
// more, all of them finite. Any other would program an arbitrary register.
bool LoadedValuesConvertible(const ZunBoardSettings& settings);

// The exact bytes the writer puts on disk.
std::string FormatConfiguration(const ZunPrmManager& manager);
// Parses the settings rows into `settings` only when the whole file is sound
// and its values convertible (status 1); a bad file leaves `settings`
// untouched (status 9 or 10).
ConfigParse ParseConfiguration(const std::string& data, ZunBoardSettings& settings);
