// Files the program reads whole into memory (firmware images, raw images):
// their lengths are 32-bit, so a file of 4 GiB or more is none of them and is
// refused by its size, before a byte of it is read.
#pragma once

#include <cstdint>

namespace sensorpanel {

inline constexpr int64_t kWholeFileLimit = int64_t{1} << 32;

}  // namespace sensorpanel
