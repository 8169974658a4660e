#include "board.h"

#include <Grabcore.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "cl_system.h"
#include "internal.h"
#include "port_device.h"

namespace vornc::board {
namespace {

using cl::Bind;
using cl::InstallDirectory;
using cl::LoadModule;

constexpr uint32_t kCxpLinks = 8;      // master links a CoaXPress board accepts
constexpr uint32_t kGigELinks = 4;     // masters of a 10-GigE Vision board
constexpr uint32_t kCxpConnected = 0x10;  // camera status: the link carries a camera

// The board library's functions the scan calls. Loaded once and kept: the
// viewer binds the same library and its boards are the same.
struct Library {
  std::mutex lock;
  bool tried = false;
  bool loaded = false;
  decltype(&::VornGetBoardCount) boardCount = nullptr;
  decltype(&::VornGetBoardName) boardName = nullptr;
  decltype(&::VornOpenCXP) openCxp = nullptr;
  decltype(&::VornOpenKWB) openKwb = nullptr;
  decltype(&::VornClose) close = nullptr;
  decltype(&::VornGetCameraStatus) cameraStatus = nullptr;
  decltype(&::VornGetLastError) lastError = nullptr;
  decltype(&::VornReadRegisterByBar) readByBar = nullptr;
  decltype(&::VornWriteRegisterByBar) writeByBar = nullptr;

  bool Load() {
    std::lock_guard guard(lock);
    if (tried) return loaded;
    tried = true;
    const std::string directory = InstallDirectory("SOFTWARE\\MOLB\\Grabstudio");
    if (directory.empty()) return false;
    void* module = LoadModule(directory + "\\Dll\\C\\x86\\Grabcore.dll");
    if (!module) module = LoadModule(directory + "\\Drivers\\Grabcore\\x86\\Grabcore.dll");
    if (!module) return false;
    loaded = Bind(module, "VornGetBoardCount", boardCount) && Bind(module, "VornGetBoardName", boardName) &&
             Bind(module, "VornOpenCXP", openCxp) && Bind(module, "VornOpenKWB", openKwb) &&
             Bind(module, "VornClose", close) && Bind(module, "VornGetCameraStatus", cameraStatus) &&
             Bind(module, "VornGetLastError", lastError) && Bind(module, "VornReadRegisterByBar", readByBar) &&
             Bind(module, "VornWriteRegisterByBar", writeByBar);
    return loaded;
  }
};

Library& Lib() {
  static Library library;
  return library;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The family of a board by its name: CoaXPress (and the SFP boards of that
// family) or 10-GigE Vision ("GigEVision", "10GigE Vision"); others have no
// cameras of their own here.
bool FamilyOf(const std::string& name, Family* family) {
  if (Contains(name, "CXP") || Contains(name, "CoaXPress") || Contains(name, "SFP")) {
    *family = Family::CoaXPress;
    return true;
  }
  if (Contains(name, "GigE")) {
    *family = Family::GigEVision;
    return true;
  }
  return false;
}

enum class Probe { Camera, NoCamera, NoLink };

// Opens one link, reads its camera status and closes it again. A board
// already open in this process answers its open with the open board's
// handle and a failure: that board is not closed here.
Probe ProbeLink(Library& lib, Family family, uint32_t board, uint32_t link) {
  VORN_OPEN_INFO block{};
  block.words[0] = board;
  block.words[1] = link;
  VORN_LAST_ERROR error{};
  lib.lastError(&error, 1);
  VORN_BOARD_HANDLE h = family == Family::CoaXPress ? lib.openCxp(VORN_BOARD_TYPE_OPENABLE, board, block)
                                                    : lib.openKwb(VORN_BOARD_TYPE_OPENABLE, board, block);
  lib.lastError(&error, 1);
  if (h == VORN_INVALID_HANDLE || error.status != VORN_STATUS_SUCCESS)
    return error.status == VORN_STATUS_INVALID_ARGUMENT ? Probe::NoLink : Probe::NoCamera;
  unsigned status = 0;
  const bool read = lib.cameraStatus(h, &status) == 1;
  lib.close(h);
  const bool camera = read && (family == Family::CoaXPress ? (status & kCxpConnected) != 0 : status != 0);
  return camera ? Probe::Camera : Probe::NoCamera;
}

}  // namespace

std::vector<Found> Scan() {
  std::vector<Found> found;
  Library& lib = Lib();
  if (!lib.Load()) return found;
  unsigned count = 0;
  if (lib.boardCount(VORN_BOARD_TYPE_OPENABLE, &count) != 1) return found;
  for (unsigned b = 0; b < count; ++b) {
    char name[256] = {};
    unsigned size = sizeof name;
    if (lib.boardName(VORN_BOARD_TYPE_OPENABLE, b, name, &size) != 1) continue;
    Family family;
    if (!FamilyOf(std::string(name, strnlen(name, sizeof name)), &family)) continue;
    const uint32_t links = family == Family::CoaXPress ? kCxpLinks : kGigELinks;
    for (uint32_t link = 0; link < links; ++link) {
      const Probe p = ProbeLink(lib, family, b, link);
      if (p == Probe::NoLink) break;
      if (p != Probe::Camera) continue;
      Found f{family, {}};
      f.info.words[0] = b;
      f.info.words[1] = link;
      found.push_back(f);
    }
  }
  return found;
}

}  // namespace vornc::board

// ---------------------------------------------------------------------------
// The device of a board camera. A CoaXPress board shows its camera's memory
// in bar 2 of the link's port block; a camera that keeps a feature
// description there has those features, read through the board. Others
// (and the 10-GigE Vision boards' cameras) get an empty root category over a
// port without registers.

namespace vornc::board {
namespace {

constexpr char kDescription[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<RegisterDescription ModelName=\"BoardCamera\" VendorName=\"VornC\" StandardNameSpace=\"None\" "
    "SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\" MajorVersion=\"1\" "
    "MinorVersion=\"0\" SubMinorVersion=\"0\" ProductGuid=\"\" VersionGuid=\"\" "
    "xmlns=\"http://www.genicam.org/GenApi/Version_1_1\">\n"
    "  <Category Name=\"Root\" NameSpace=\"Standard\"/>\n"
    "  <Port Name=\"Device\" NameSpace=\"Standard\"/>\n"
    "</RegisterDescription>\n";

constexpr uint32_t kPortBlock = 0x10000;        // bar 2 block of link n: 0x10000 x (n + 1)
constexpr uint32_t kCameraWindow = 0x8000;      // the camera's memory inside the block
constexpr uint32_t kWindowSize = 0x8000;
constexpr uint32_t kDescriptionAt = 0x100;      // its description; word 0 holds the length

bool FailPort(GError** error, const char* why) {
  g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_NOT_CONTROLLER, "%s", why);
  return false;
}

class NoRegisters final : public RegisterPort {
 public:
  bool Read(uint64_t, uint32_t, void*, GError** error) override { return FailPort(error, kWhy); }
  bool Write(uint64_t, uint32_t, const void*, GError** error) override { return FailPort(error, kWhy); }

 private:
  static constexpr const char* kWhy = "a board camera has no registers here";
};

// The board of a link for the time of some reads: the handle of the board
// when this process holds it already (left open), else one opened here and
// closed again.
class LinkBoard {
 public:
  LinkBoard(Library& lib, uint32_t board, uint32_t link) : lib_(lib) {
    VORN_OPEN_INFO block{};
    block.words[0] = board;
    block.words[1] = link;
    VORN_LAST_ERROR error{};
    lib.lastError(&error, 1);
    handle_ = lib.openCxp(VORN_BOARD_TYPE_OPENABLE, board, block);
    lib.lastError(&error, 1);
    owned_ = handle_ != VORN_INVALID_HANDLE && error.status == VORN_STATUS_SUCCESS;
  }
  ~LinkBoard() {
    if (owned_) lib_.close(handle_);
  }
  LinkBoard(const LinkBoard&) = delete;
  LinkBoard& operator=(const LinkBoard&) = delete;

  bool ok() const { return handle_ != VORN_INVALID_HANDLE; }
  // Little-endian words of the camera's memory from `address` (a multiple of 4).
  bool Read(uint32_t base, uint64_t address, uint32_t size, void* buffer) {
    if (address % 4 != 0 || address + size > kWindowSize) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t at = 0; at < size; at += 4) {
      unsigned word = 0;
      if (lib_.readByBar(handle_, 2, base + static_cast<uint32_t>(address) + at, &word) != 1) return false;
      std::memcpy(out + at, &word, std::min<uint32_t>(4, size - at));
    }
    return true;
  }
  bool Write(uint32_t base, uint64_t address, uint32_t size, const void* buffer) {
    if (address % 4 != 0 || size % 4 != 0 || address + size > kWindowSize) return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    for (uint32_t at = 0; at < size; at += 4) {
      unsigned word = 0;
      std::memcpy(&word, in + at, 4);
      if (lib_.writeByBar(handle_, 2, base + static_cast<uint32_t>(address) + at, word) != 1) return false;
    }
    return true;
  }

 private:
  Library& lib_;
  VORN_BOARD_HANDLE handle_ = VORN_INVALID_HANDLE;
  bool owned_ = false;
};

class CameraMemory final : public RegisterPort {
 public:
  CameraMemory(uint32_t board, uint32_t link)
      : board_(board), link_(link), base_(kPortBlock * (link + 1) + kCameraWindow) {}
  bool Read(uint64_t address, uint32_t size, void* buffer, GError** error) override {
    LinkBoard b(Lib(), board_, link_);
    if (!b.ok()) return FailPort(error, "the camera's board does not open");
    return b.Read(base_, address, size, buffer) || FailPort(error, "the camera's memory does not read");
  }
  bool Write(uint64_t address, uint32_t size, const void* buffer, GError** error) override {
    LinkBoard b(Lib(), board_, link_);
    if (!b.ok()) return FailPort(error, "the camera's board does not open");
    return b.Write(base_, address, size, buffer) || FailPort(error, "the camera's memory does not write");
  }
  // The camera's description, empty when it keeps none.
  std::string Description() {
    LinkBoard b(Lib(), board_, link_);
    uint32_t length = 0;
    if (!b.ok() || !b.Read(base_, 0, 4, &length) || length == 0 || length > kWindowSize - kDescriptionAt)
      return {};
    std::string xml(length, '\0');
    if (!b.Read(base_, kDescriptionAt, length, xml.data())) return {};
    return xml;
  }

 private:
  uint32_t board_, link_, base_;
};

}  // namespace

ArvDevice* Open(Family family, const ZUN_BOARD_DEVICE_INFO& info, ZUN_STATUS* status) {
  if (family == Family::CoaXPress && Lib().Load()) {
    auto memory = std::make_unique<CameraMemory>(info.words[0], info.words[1]);
    std::string xml = memory->Description();
    if (!xml.empty()) return NewPortDevice(std::move(memory), std::move(xml), status);
  }
  return NewPortDevice(std::make_unique<NoRegisters>(), kDescription, status);
}

}  // namespace vornc::board
