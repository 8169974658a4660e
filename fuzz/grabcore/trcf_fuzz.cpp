// Fuzzes the board configuration file reader: any input either loads whole
// or leaves the settings record untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZunBoardSettings.h"
#include "ZunConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ZunBoardSettings settings;
  const ZunBoardSettings before = settings;
  ConfigParse result = ParseConfiguration(text, settings);
  if (result.status != 1 && std::memcmp(&before, &settings, sizeof settings) != 0) std::abort();
  for (const auto& n : result.named)
    if (n.name.empty() || n.name.size() > 1023) std::abort();
  return 0;
}
