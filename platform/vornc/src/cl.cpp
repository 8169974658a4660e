// Camera Link cameras over the universal serial library and the CLProtocol
// module, both loaded at run time from the folders the machine environment
// names: the serial library as the camera library's own copy below
// VORNC_ROOT, the module below VORNC_GENICAM_ROOT where it finds its
// descriptions.
#include "cl.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include <regbridge/clprotocol.h>
#include <serial/clserial.h>

#include "cl_system.h"
#include "internal.h"
#include "port_device.h"

namespace vornc::cl {
namespace {

constexpr uint32_t kProbeTimeoutMs = 500;
constexpr uint32_t kRegisterTimeoutMs = 1000;
constexpr int32_t kClpBaudRate = -1;  // clpGetParam: the current rate flag

// The two libraries with the functions the layer calls. The module keeps
// process-wide state without locks of its own, so every call into it holds
// `lock`.
struct Libraries {
  std::recursive_mutex lock;
  bool loaded = false;
  CLINT32 (*serialInit)(CLUINT32, void**) = nullptr;
  CLINT32 (*serialRead)(void*, CLINT8*, CLUINT32*, CLUINT32) = nullptr;
  CLINT32 (*serialWrite)(void*, CLINT8*, CLUINT32*, CLUINT32) = nullptr;
  void (*serialClose)(void*) = nullptr;
  CLINT32 (*bytesAvail)(void*, CLUINT32*) = nullptr;
  CLINT32 (*baudRates)(void*, CLUINT32*) = nullptr;
  CLINT32 (*setBaudRate)(void*, CLUINT32) = nullptr;
  CLINT32 (*numPorts)(CLUINT32*) = nullptr;
  CLINT32 (*portInfo)(CLUINT32, CLINT8*, CLUINT32*, CLINT8*, CLUINT32*, CLUINT32*) = nullptr;
  decltype(&clpInitLib) initLib = nullptr;
  decltype(&clpProbeDevice) probe = nullptr;
  decltype(&clpGetXMLDescription) description = nullptr;
  decltype(&clpReadRegister) readRegister = nullptr;
  decltype(&clpWriteRegister) writeRegister = nullptr;
  decltype(&clpDisconnect) disconnect = nullptr;
  decltype(&clpGetParam) getParam = nullptr;

  // Loads both once per process; false while either is missing.
  bool Load() {
    std::lock_guard guard(lock);
    if (loaded) return true;
    const std::string serialRoot = MachineVariable("VORNC_ROOT");
    const std::string genicamRoot = MachineVariable("VORNC_GENICAM_ROOT");
    if (serialRoot.empty() || genicamRoot.empty()) return false;
    void* hub = LoadModule(serialRoot + "\\Bin\\Com\\Win32\\Wirehub.dll");
    void* clp = LoadModule(genicamRoot + "\\CLProtocol\\x64\\Regbridge.dll");
    bool all = hub && clp;
    if (all) {
      all = Bind(hub, "clSerialInit", serialInit) && Bind(hub, "clSerialRead", serialRead) &&
            Bind(hub, "clSerialWrite", serialWrite) && Bind(hub, "clSerialClose", serialClose) &&
            Bind(hub, "clGetNumBytesAvail", bytesAvail) && Bind(hub, "clGetSupportedBaudRates", baudRates) &&
            Bind(hub, "clSetBaudRate", setBaudRate) && Bind(hub, "clGetNumPorts", numPorts) &&
            Bind(hub, "clGetPortInfo", portInfo) && Bind(clp, "clpInitLib", initLib) &&
            Bind(clp, "clpProbeDevice", probe) && Bind(clp, "clpGetXMLDescription", description) &&
            Bind(clp, "clpReadRegister", readRegister) && Bind(clp, "clpWriteRegister", writeRegister) &&
            Bind(clp, "clpDisconnect", disconnect) && Bind(clp, "clpGetParam", getParam);
    }
    // The module reads its descriptions once; its cookies live until the process ends.
    if (all) all = initLib(nullptr, 0) == 0;
    if (!all) {
      FreeModule(hub);
      FreeModule(clp);
      return false;
    }
    loaded = true;
    return true;
  }
};

Libraries& Libs() {
  static Libraries libraries;
  return libraries;
}

// The host's serial port object handed to the module: one open port of the
// universal library. A read delivers what has come within the time-out,
// without waiting for the whole count once some bytes are there.
class Port final : public ClpSerialInterface {
 public:
  Port(Libraries& libs, void* ref) : libs_(libs), ref_(ref) {}
  ~Port() { libs_.serialClose(ref_); }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  int32_t Read(uint8_t* buffer, uint32_t* count, uint32_t timeout_ms) override {
    const uint32_t wanted = *count;
    *count = 0;
    if (wanted == 0) return 0;
    // Waits for one byte unless some are there, then takes what else has come.
    // The library moves nothing with a zero time-out, so bytes already there
    // are read with the shortest one.
    while (*count < wanted) {
      CLUINT32 avail = 0;
      if (libs_.bytesAvail(ref_, &avail) != CL_ERR_NO_ERR) avail = 0;
      if (!avail && (*count > 0 || timeout_ms == 0)) break;
      CLUINT32 n = avail ? std::min<CLUINT32>(avail, wanted - *count) : 1;
      const CLINT32 r = libs_.serialRead(ref_, reinterpret_cast<CLINT8*>(buffer) + *count, &n,
                                         avail ? 1 : timeout_ms);
      if (r != CL_ERR_NO_ERR && r != CL_ERR_TIMEOUT) return r;
      *count += std::min<CLUINT32>(n, wanted - *count);
      if (r == CL_ERR_TIMEOUT) break;
    }
    return 0;
  }
  int32_t Write(const uint8_t* buffer, uint32_t* count, uint32_t timeout_ms) override {
    std::string bytes(reinterpret_cast<const char*>(buffer), *count);
    return libs_.serialWrite(ref_, bytes.data(), count, timeout_ms);
  }
  int32_t GetSupportedBaudRates(uint32_t* flags) override { return libs_.baudRates(ref_, flags); }
  int32_t SetBaudRate(uint32_t flag) override { return libs_.setBaudRate(ref_, flag); }

 private:
  Libraries& libs_;
  void* ref_;
};

// A camera the module has probed on an open port; disconnected with the object.
struct Link {
  Libraries& libs;
  std::unique_ptr<Port> port;
  uint32_t cookie = 0;
  bool connected = false;
  ~Link() {
    std::lock_guard guard(libs.lock);
    if (connected) libs.disconnect(cookie);
  }
};

// Opens port `index` and probes it; null when the port is in use or no
// camera answers. *deviceId receives the module's identifier.
std::unique_ptr<Link> Connect(Libraries& libs, uint32_t index, std::string* deviceId) {
  std::lock_guard guard(libs.lock);
  void* ref = nullptr;
  if (libs.serialInit(index, &ref) != CL_ERR_NO_ERR || !ref) return nullptr;
  auto link = std::unique_ptr<Link>(new Link{libs, std::make_unique<Port>(libs, ref)});
  char id[256] = {};
  uint32_t size = sizeof id;
  if (libs.probe(link->port.get(), "", id, &size, &link->cookie, kProbeTimeoutMs) != 0) return nullptr;
  link->connected = true;
  *deviceId = std::string(id, strnlen(id, sizeof id));
  return link;
}

uint32_t BitsPerSecond(uint32_t flag) {
  constexpr uint32_t kRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
  for (uint32_t bit = 0; bit < std::size(kRates); ++bit)
    if (flag == (CL_BAUDRATE_9600 << bit)) return kRates[bit];
  return 0;
}

// The camera's own description when the module gives one, else the built-in
// one for its identifier.
std::string DescriptionOf(Link& link, const std::string& deviceId) {
  std::vector<char> xml(1 << 20, '\0');
  uint32_t size = static_cast<uint32_t>(xml.size());
  {
    std::lock_guard guard(link.libs.lock);
    if (link.libs.description(link.port.get(), link.cookie, xml.data(), &size, kRegisterTimeoutMs) == 0 && xml[0])
      return std::string(xml.data(), strnlen(xml.data(), xml.size()));
  }
  for (size_t i = 0; i < kDescriptionCount; ++i)
    if (deviceId == kDescriptions[i].deviceId) return kDescriptions[i].xml;
  return {};
}

}  // namespace
}  // namespace vornc::cl

// ---------------------------------------------------------------------------
// The register port of a Camera Link camera: memory reads and writes are the
// module's register reads and writes on the camera's link, in the module's
// little-endian register map.

namespace vornc::cl {
namespace {

class LinkPort final : public RegisterPort {
 public:
  explicit LinkPort(std::unique_ptr<Link> link) : link_(std::move(link)) {}
  Link& link() { return *link_; }

  bool Read(uint64_t address, uint32_t size, void* buffer, GError** error) override {
    std::lock_guard guard(link_->libs.lock);
    return Failed(link_->libs.readRegister(link_->port.get(), link_->cookie, static_cast<int64_t>(address),
                                           static_cast<char*>(buffer), size, kRegisterTimeoutMs),
                  error);
  }
  bool Write(uint64_t address, uint32_t size, const void* buffer, GError** error) override {
    std::lock_guard guard(link_->libs.lock);
    return Failed(link_->libs.writeRegister(link_->port.get(), link_->cookie, static_cast<int64_t>(address),
                                            static_cast<const char*>(buffer), size, kRegisterTimeoutMs),
                  error);
  }

 private:
  static bool Failed(int32_t r, GError** error) {
    if (r == 0) return true;
    // 27 is the camera's refusal of a value (bounds, conflict, state).
    const int code = r == 27 ? ARV_DEVICE_ERROR_PROTOCOL_ERROR_WRITE_PROTECT
                     : r == 16 ? ARV_DEVICE_ERROR_TIMEOUT
                               : ARV_DEVICE_ERROR_PROTOCOL_ERROR;
    g_set_error(error, ARV_DEVICE_ERROR, code, "CLProtocol register access failed (%d)", r);
    return false;
  }
  std::unique_ptr<Link> link_;
};

Link& LinkOf(ArvDevice* device) { return static_cast<LinkPort*>(PortOf(device))->link(); }

}  // namespace
}  // namespace vornc::cl

namespace vornc::cl {

std::vector<Found> Scan() {
  std::vector<Found> found;
  Libraries& libs = Libs();
  if (!libs.Load()) return found;
  CLUINT32 count = 0;
  if (libs.numPorts(&count) != CL_ERR_NO_ERR) return found;
  for (CLUINT32 i = 0; i < count; ++i) {
    char manufacturer[64] = {}, portId[64] = {};
    CLUINT32 manufacturerSize = sizeof manufacturer, portSize = sizeof portId, version = 0;
    if (libs.portInfo(i, manufacturer, &manufacturerSize, portId, &portSize, &version) != CL_ERR_NO_ERR) continue;
    Found f{};
    auto link = Connect(libs, i, &f.deviceId);
    if (!link) continue;
    uint32_t flag = 0;
    {
      std::lock_guard guard(libs.lock);
      if (libs.getParam(link->port.get(), kClpBaudRate, link->cookie, &flag, sizeof flag, kProbeTimeoutMs) != 0)
        flag = 0;
    }
    CopyField(std::string_view(portId, strnlen(portId, sizeof portId)), f.info.portName);
    f.info.boardIndex = BoardIndexOf(f.info.portName);
    f.info.connection = 0;
    f.info.portIndex = i;
    f.info.baudRate = BitsPerSecond(flag);
    found.push_back(std::move(f));
  }
  return found;
}

ArvDevice* Open(const std::string& cameraId, const ZUN_CL_DEVICE_INFO& info, ZUN_STATUS* status) {
  Libraries& libs = Libs();
  if (!libs.Load()) {
    *status = Status(ZUN_MODULE_PORT, ZUN_ERR_PORT_UNAVAILABLE);
    return nullptr;
  }
  std::string deviceId;
  auto link = Connect(libs, info.portIndex, &deviceId);
  // Another camera on the port since the scan is not the device asked for.
  if (!link || deviceId != cameraId) {
    *status = Status(ZUN_MODULE_PORT, ZUN_ERR_DEVICE_NOT_FOUND);
    return nullptr;
  }
  std::string xml = DescriptionOf(*link, deviceId);
  if (xml.empty()) {
    *status = Status(ZUN_MODULE_PORT, ZUN_ERR_NO_XML);
    return nullptr;
  }
  return NewPortDevice(std::make_unique<LinkPort>(std::move(link)), std::move(xml), status);
}

ZUN_STATUS SerialRead(ArvDevice* device, char* buffer, uint32_t* size, uint32_t timeoutMs) {
  if (!size || (!buffer && *size)) return Status(ZUN_MODULE_PORT, ZUN_ERR_INVALID_PARAMETER);
  Link& l = LinkOf(device);
  std::lock_guard guard(l.libs.lock);
  const int32_t r = l.port->Read(reinterpret_cast<uint8_t*>(buffer), size, timeoutMs);
  return r == 0 ? ZUN_OK : Status(ZUN_MODULE_PORT, ZUN_ERR_IO);
}

ZUN_STATUS SerialWrite(ArvDevice* device, const char* data, uint32_t size, uint32_t timeoutMs) {
  if (!data && size) return Status(ZUN_MODULE_PORT, ZUN_ERR_INVALID_PARAMETER);
  Link& l = LinkOf(device);
  std::lock_guard guard(l.libs.lock);
  uint32_t count = size;
  const int32_t r = l.port->Write(reinterpret_cast<const uint8_t*>(data), &count, timeoutMs);
  if (r == CL_ERR_TIMEOUT) return Status(ZUN_MODULE_PORT, ZUN_ERR_TIMEOUT);
  return r == 0 ? ZUN_OK : Status(ZUN_MODULE_PORT, ZUN_ERR_IO);
}

}  // namespace vornc::cl
