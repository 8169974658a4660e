// The machine state that the workers' guards read: memory load and free disk
// space. Tests give the workers a probe of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace grabstudio {

struct MemoryStatus {
  uint32_t loadPercent = 0;  // share of physical memory in use
  uint64_t totalPhysical = 0;
};

class SystemProbe {
 public:
  virtual ~SystemProbe() = default;
  virtual std::optional<MemoryStatus> Memory() const;
  // Free bytes of the file system that holds `path` (or its nearest existing
  // parent); nothing when that cannot be read.
  virtual std::optional<uint64_t> FreeDiskBytes(const std::string& path) const;

  static const SystemProbe& Default();
};

// Memory load in percent after `bytes` more were taken, truncated; nothing
// when the memory state cannot be read.
std::optional<int> MemoryLoadWith(const SystemProbe& probe, uint64_t bytes);

}  // namespace grabstudio
