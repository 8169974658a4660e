#include "board.h"

#include <Grabcore.h>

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
             Bind(module, "VornGetLastError", lastError);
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
// The device of a board camera: a description with an empty root category
// over a port without registers.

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

class NoRegisters final : public RegisterPort {
 public:
  bool Read(uint64_t, uint32_t, void*, GError** error) override { return Fail(error); }
  bool Write(uint64_t, uint32_t, const void*, GError** error) override { return Fail(error); }

 private:
  static bool Fail(GError** error) {
    g_set_error(error, ARV_DEVICE_ERROR, ARV_DEVICE_ERROR_NOT_CONTROLLER, "a board camera has no registers here");
    return false;
  }
};

}  // namespace

ArvDevice* Open(ZUN_STATUS* status) {
  return NewPortDevice(std::make_unique<NoRegisters>(), kDescription, status);
}

}  // namespace vornc::board
