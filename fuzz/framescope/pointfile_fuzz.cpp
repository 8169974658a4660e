// The CSV point file reader of the correction tables on arbitrary text: it
// must neither crash nor give points without the two title lines.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "PointFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PointList points = parsePointFile(text);
  if (!points.empty() && text.find("comment line") == std::string_view::npos) std::abort();
  return 0;
}
