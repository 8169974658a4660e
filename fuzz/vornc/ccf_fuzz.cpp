// A camera's GenICam description as the camera library loads it for its own
// devices, and a camera configuration file (".ccf") loaded into the device it
// makes. Input: the description, two zero bytes, the configuration file.
// The device's registers are 64 KiB of memory, every address wrapped into it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "internal.h"
#include "port_device.h"

namespace {

class MemoryPort final : public vornc::RegisterPort {
 public:
  bool Read(uint64_t address, uint32_t size, void* buffer, GError**) override {
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < size; ++i) out[i] = bytes_[(address + i) % bytes_.size()];
    return true;
  }
  bool Write(uint64_t address, uint32_t size, const void* buffer, GError**) override {
    auto* in = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < size; ++i) bytes_[(address + i) % bytes_.size()] = in[i];
    return true;
  }

 private:
  std::vector<uint8_t> bytes_ = std::vector<uint8_t>(64 * 1024);
};

const std::string& CcfPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("vornc_ccf_fuzz_" + std::to_string(::getpid()) + ".ccf")).string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find(std::string_view("\0\0", 2));
  std::string xml(input.substr(0, split));
  std::string_view ccf = split == std::string_view::npos ? std::string_view() : input.substr(split + 2);

  ZUN_STATUS status = ZUN_OK;
  ArvDevice* device = vornc::NewPortDevice(std::make_unique<MemoryPort>(), std::move(xml), &status);
  if (!device) return 0;
  ZunDevice_ d;
  d.device.reset(device);
  d.genicam = arv_device_get_genicam(device);
  std::ofstream(CcfPath(), std::ios::binary | std::ios::trunc) << ccf;
  ZunDevLoadConfigurationFromFile(&d, CcfPath().c_str());
  return 0;
}
