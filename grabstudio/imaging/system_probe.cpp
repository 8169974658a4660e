/*
 * Reads memory load from /proc/meminfo and free disk space from the file system, giving an empty
 * result when a figure cannot be had, so that callers choose their own fallback.
 */
#include "system_probe.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "notices.h"

namespace grabstudio {

void DebugTrace(std::string_view text) { std::clog << text << '\n'; }

std::optional<MemoryStatus> SystemProbe::Memory() const {
  std::ifstream meminfo("/proc/meminfo");
  uint64_t totalKiB = 0, availableKiB = 0;
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string key;
    uint64_t value = 0;
    fields >> key >> value;
    if (key == "MemTotal:") totalKiB = value;
    if (key == "MemAvailable:") availableKiB = value;
  }
  // A file that cannot be opened leaves the total at 0 and ends here, which also avoids dividing
  // by zero. With 16000 KiB in total and 4000 available, the load is 75.
  if (totalKiB == 0 || availableKiB > totalKiB) return std::nullopt;
  return MemoryStatus{static_cast<uint32_t>((totalKiB - availableKiB) * 100 / totalKiB), totalKiB * 1024};
}

std::optional<uint64_t> SystemProbe::FreeDiskBytes(const std::string& path) const {
  std::error_code error;
  std::filesystem::path at = std::filesystem::absolute(path, error);
  while (!at.empty() && !std::filesystem::exists(at, error)) {
    // A root is its own parent, so without this stop the climb could loop forever.
    if (at == at.parent_path()) break;
    at = at.parent_path();
  }
  const auto space = std::filesystem::space(at, error);
  if (error) return std::nullopt;
  return space.available;
}

const SystemProbe& SystemProbe::Default() {
  static const SystemProbe probe;
  return probe;
}

std::optional<int> MemoryLoadWith(const SystemProbe& probe, uint64_t bytes) {
  const auto memory = probe.Memory();
  if (!memory || memory->totalPhysical == 0) return std::nullopt;
  // At 40 percent load, 1 GiB more on a 16 GiB machine gives 46.25, returned as 46.
  return static_cast<int>(memory->loadPercent + static_cast<double>(bytes) * 100.0 / memory->totalPhysical);
}

}  // namespace grabstudio
