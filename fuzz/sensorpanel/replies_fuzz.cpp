// The settings pages' readers of camera replies on arbitrary text: the point
// lists of flat-field, LUT and bad-pixel replies, the cooler's readings, and
// the pair splitter they share. Points read are written back as a LUT block.
#include <cstdint>
#include <string>

#include "page_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  sensorpanel::ParseFfcReply(text);
  const auto lut = sensorpanel::ParseLutReply(text);
  sensorpanel::ParseBadPixelReply(text);
  sensorpanel::ParseTecReading(text, false);
  sensorpanel::ParseTecReading(text, true);
  sensorpanel::IntPair pair;
  sensorpanel::SplitIntPair(text, ",", &pair);
  if (lut.size() >= 16) sensorpanel::LutBlockCommand(0, lut);
  return 0;
}
