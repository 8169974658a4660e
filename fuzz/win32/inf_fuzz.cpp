// Driver INF files as device installation reads them: the text is parsed and
// the values and models a driver install looks up are asked for.
#include <cstdint>
#include <string>

#include "inf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  win32::InfFile inf;
  inf.Parse(std::string(reinterpret_cast<const char*>(data), size));
  (void)inf.Value("Version", "Class");
  (void)inf.ModelFor("*ZUNVC");
  (void)inf.ModelFor("Root\\ZUNVC");
  return 0;
}
