// Fuzzes the board configuration file reader: any input either loads whole
// or leaves the settings record untouched, and a loaded file holds no value
// that a board's register conversion cannot take: a trigger period in ticks
// of the fastest board clock that fits its register, no negative or
// non-finite time (the time conversions saturate above).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cmath>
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
  if (result.status == 1) {
    const double period = 125000000.0 / settings.internalTriggerFrequency;
    if (!std::isfinite(period) || period < 0 || period >= 4294967296.0) std::abort();
    auto inRange = [](double time) { return std::isfinite(time) && time >= 0; };
    for (float t : settings.strobeParam)
      if (!inRange(t)) std::abort();
    for (int32_t t : {settings.integrationParam[0], settings.integrationParam[1], settings.integrationParam[2],
                      settings.integrationParam[3], settings.softwareTriggerWidth, settings.softwareTriggerPeriod,
                      settings.softwareTriggerDelay, settings.hardwareTriggerInputDelay[0],
                      settings.hardwareTriggerInputDelay[1], settings.generalInputMinWidth[0],
                      settings.generalInputMinWidth[1], settings.shaftEncoder1MinWidth})
      if (!inRange(t)) std::abort();
  }
  for (const auto& n : result.named)
    if (n.name.empty() || n.name.size() > 1023) std::abort();
  return 0;
}
