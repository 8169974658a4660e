// The layer's first: glib defines TRUE and FALSE as macros.
#include "sim/host/u3v_interface.h"

#include "u3v.h"

#include <cstring>
#include <memory>

#include "internal.h"
#include "port_device.h"

namespace vornc::u3v {
namespace {

constexpr uint32_t kUrl = 0x200, kUrlLength = 512;  // the first description URL in the camera's memory

ZUN_STATUS PortStatus(int code) { return Status(ZUN_MODULE_PORT, code); }

// An open interface of one camera, closed when it goes.
class Channel {
 public:
  // Share mode 0 asks for exclusive use of the interface. A failed open shows only through open(),
  // so check that first.
  explicit Channel(const std::string& path)
      : handle_(win32::CreateFileA(path.c_str(), win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                   win32::OPEN_EXISTING, 0, nullptr)) {}
  ~Channel() {
    if (open()) win32::CloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  bool open() const { return handle_ != win32::INVALID_HANDLE_VALUE; }

  // A short transfer counts as failure, so success means the whole buffer was filled.
  bool Read(uint64_t address, uint32_t size, void* out) {
    sim::u3v::MemoryRequest r{address, size, 0};
    win32::DWORD returned = 0;
    return Control(sim::u3v::kReadMemory, &r, sizeof r, out, size, &returned) && returned == size;
  }
  // The control takes one input buffer, so header and data are packed back to back. With size 0
  // only the header goes out and `in` is not touched.
  bool Write(uint64_t address, uint32_t size, const void* in) {
    std::vector<uint8_t> request(sizeof(sim::u3v::MemoryRequest) + size);
    const sim::u3v::MemoryRequest r{address, size, 0};
    std::memcpy(request.data(), &r, sizeof r);
    if (size) std::memcpy(request.data() + sizeof r, in, size);
    win32::DWORD returned = 0;
    return Control(sim::u3v::kWriteMemory, request.data(), static_cast<win32::DWORD>(request.size()), nullptr, 0,
                   &returned);
  }
  // Copies a full block whatever the image's length, so the caller must pad a shorter last block.
  bool WriteFirmware(uint32_t index, const void* block) {
    auto request = std::make_unique<sim::u3v::FirmwareBlock>();
    request->index = index;
    std::memcpy(request->data, block, sizeof request->data);
    win32::DWORD returned = 0;
    return Control(sim::u3v::kWriteFirmware, request.get(), sizeof *request, nullptr, 0, &returned);
  }

 private:
  bool Control(win32::DWORD code, void* in, win32::DWORD inLength, void* out, win32::DWORD outLength,
               win32::DWORD* returned) {
    // Without an overlapped structure the call is synchronous, and `returned` must then not be
    // null.
    return win32::DeviceIoControl(handle_, code, in, inLength, out, outLength, returned, nullptr) != 0;
  }
  win32::HANDLE handle_;
};

class ChannelPort final : public RegisterPort {
 public:
  explicit ChannelPort(std::unique_ptr<Channel> channel) : channel_(std::move(channel)) {}
  // Fail runs only when the transfer failed, and its false becomes the result.
  bool Read(uint64_t address, uint32_t size, void* buffer, GError** error) override {
    return channel_->Read(address, size, buffer) || Fail(error, "read");
  }
  bool Write(uint64_t address, uint32_t size, const void* buffer, GError** error) override {
    return channel_->Write(address, size, buffer) || Fail(error, "write");
  }
  Channel& channel() { return *channel_; }

 private:
  static bool Fail(GError** error, const char* what) {
    // Error::Status has no case of its own for this code, so it reaches callers as ZUN_ERR_IO.
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_TRANSFER_ERROR, "USB3 Vision memory %s refused", what);
    return false;
  }
  std::unique_ptr<Channel> channel_;
};

// The description the camera names in its memory: "Local:<name>;<address>;<size>"
// (hexadecimal), an uncompressed file.
bool ReadDescription(Channel& channel, std::string* xml) {
  // The extra zero byte terminates the text even if the camera fills all 512 bytes.
  char url[kUrlLength + 1] = {};
  if (!channel.Read(kUrl, kUrlLength, url)) return false;
  const std::string text(url);
  if (text.rfind("Local:", 0) != 0) return false;
  // If the first search fails, first + 1 wraps to 0 and the second search is harmless; the check
  // below rejects both misses.
  const size_t first = text.find(';'), second = text.find(';', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  // The 6 skips "Local:". "Local:cam.xml;10000;2a4" has its semicolons at 13 and 19, giving the
  // name "cam.xml", address 0x10000 and size 0x2a4, or 676 bytes.
  const std::string name = text.substr(6, first - 6);
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) return false;
  char* end = nullptr;
  const unsigned long long address = std::strtoull(text.c_str() + first + 1, &end, 16);
  // The address must run right up to the second semicolon.
  if (end != text.c_str() + second) return false;
  const unsigned long long size = std::strtoull(text.c_str() + second + 1, &end, 16);
  // Only a leading number is required here, so text after the size is accepted. The 16 MiB limit
  // bounds the allocation and keeps the cast below lossless.
  if (end == text.c_str() + second + 1 || size == 0 || size > (16u << 20)) return false;
  xml->assign(size, '\0');
  return channel.Read(address, static_cast<uint32_t>(size), xml->data());
}

std::vector<std::string> InterfacePaths() {
  std::vector<std::string> paths;
  win32::HDEVINFO set = win32::SetupDiGetClassDevsA(&sim::u3v::kInterfaceClass, nullptr, nullptr,
                                                    win32::DIGCF_PRESENT | win32::DIGCF_DEVICEINTERFACE);
  if (set == win32::INVALID_HANDLE_VALUE_DEVINFO) return paths;
  win32::SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (win32::DWORD i = 0; win32::SetupDiEnumDeviceInterfaces(set, nullptr, &sim::u3v::kInterfaceClass, i, &data); ++i) {
    win32::DWORD needed = 0;
    // This call only asks for the length and is expected to fail; its result is ignored and
    // `needed` is used.
    win32::SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &needed, nullptr);
    if (needed < sizeof(win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
    std::vector<char> storage(needed);
    auto* detail = reinterpret_cast<win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    // cbSize is the size of the fixed structure, not of the longer buffer; SetupAPI refuses other
    // values.
    detail->cbSize = sizeof(win32::SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (win32::SetupDiGetDeviceInterfaceDetailA(set, &data, detail, needed, nullptr, nullptr))
      paths.emplace_back(detail->DevicePath);
  }
  win32::SetupDiDestroyDeviceInfoList(set);
  return paths;
}

// A feature that is missing or cannot be read gives an empty string, which Scan uses to choose its
// fallback.
std::string Text(ArvDevice* device, const char* feature) {
  Error error;
  const char* value = arv_device_get_string_feature_value(device, feature, error.out());
  return !error && value ? value : "";
}

}  // namespace

bool IsLayerDevice(const std::string& id) { return id.rfind("\\\\?\\", 0) == 0; }

// The early returns close the interface through the unique_ptr. On success the channel moves into
// the port and the port into NewPortDevice, so the description has to be read before that.
ArvDevice* Open(const std::string& path, ZUN_STATUS* status) {
  auto channel = std::make_unique<Channel>(path);
  if (!channel->open()) {
    *status = PortStatus(ZUN_ERR_DEVICE_NOT_FOUND);
    return nullptr;
  }
  std::string xml;
  if (!ReadDescription(*channel, &xml)) {
    *status = PortStatus(ZUN_ERR_NO_XML);
    return nullptr;
  }
  return NewPortDevice(std::make_unique<ChannelPort>(std::move(channel)), std::move(xml), status);
}

std::vector<Found> Scan() {
  std::vector<Found> found;
  for (const std::string& path : InterfacePaths()) {
    ZUN_STATUS status = ZUN_OK;
    GPtr<ArvDevice> device{Open(path, &status)};
    // A camera that fails to open or describe itself is left out, and its status is dropped.
    if (!device) continue;
    std::string serial = Text(device.get(), "DeviceSerialNumber");
    if (serial.empty()) serial = Text(device.get(), "DeviceID");
    found.push_back({path, Text(device.get(), "DeviceVendorName"), Text(device.get(), "DeviceModelName"), serial});
  }
  return found;
}

ZUN_STATUS WriteFirmware(ArvDevice* device, const void* block, uint32_t index) {
  // The cast tells this layer's devices from those with another kind of port, or none, which get
  // ZUN_ERR_NOT_IMPLEMENTED.
  auto* port = dynamic_cast<ChannelPort*>(PortOf(device));
  if (!port) return PortStatus(ZUN_ERR_NOT_IMPLEMENTED);
  return port->channel().WriteFirmware(index, block) ? ZUN_OK : PortStatus(ZUN_ERR_IO);
}

}  // namespace vornc::u3v
