// The exports: module lifetime, cookies, probing, and the translation of
// internal codes into the results the host receives.
#include <regbridge/clprotocol.h>

#include "camera.h"
#include "description.h"
#include "engine.h"
#include "patterns.h"
#include "win32/registry.h"
#include "win32/system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace regbridge {
namespace {

// clpInitLib stamps this value into CallbackBlock::tag, and the host sees it when it reads the
// block through clpGetParam.
constexpr uint32_t kCallbackTag = 0xEB6E1CA9;
constexpr const char* kVersion = "1.0.6";
constexpr const char* kSource = "CLProtocol";
// The machine environment, where "VORNC_GENICAM_ROOT" names the GenICam root.
constexpr const char* kEnvironmentKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kRootVariable = "VORNC_GENICAM_ROOT";
// Values handed to SetBaudRate, tried from left to right. ProbeDevice stops at the first one that
// brings back any bytes, so the order decides how long a probe takes.
constexpr uint32_t kProbeOrder[] = {64, 1, 16, 2, 4, 8, 32};

// The host reads and replaces this block as raw bytes (parameter 2 of clpGetParam and
// clpSetParam), so field order and sizes are part of the interface.
struct CallbackBlock {
  uint32_t tag;
  uint32_t reserved;
  ClpLogCallback callback;
};
// Two 4-byte fields and an 8-byte pointer make 16 bytes with the callback at offset 8. A target
// with 32-bit pointers fails to compile here instead of exchanging a different layout with the
// host.
static_assert(sizeof(CallbackBlock) == 16);
static_assert(offsetof(CallbackBlock, callback) == 8);

// State shared by all exports. clpInitLib fills files and probes, and ProbeDevice adds to cameras.
// cookie_counter survives both clpCloseLib and a new clpInitLib, so a cookie from before a restart
// does not match a camera probed afterwards.
struct Module {
  CallbackBlock block{};
  uint32_t level = 0;
  std::string folder;
  std::vector<std::string> files;
  std::vector<std::shared_ptr<QzCLProbe>> probes;
  std::vector<std::shared_ptr<QzCLCamera>> cameras;
  uint64_t cookie_counter = 0;
};
// The function-local static is built on the first call, so the state exists whichever export the
// host calls first.
Module& M() {
  static Module module;
  return module;
}

void ClpLog(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Does nothing without a callback. Otherwise it passes the level and the unformatted arguments on;
// the level is not compared with Module::level here, and the formatting is left to the callback.
void ClpLog(uint32_t level, const char* format, ...) {
  ClpLogCallback cb = M().block.callback;
  if (!cb) return;
  va_list args;
  va_start(args, format);
  cb(level, format, args);
  va_end(args);
}
// The prefix is joined to fmt by literal concatenation, so fmt must be a string literal. The comma
// before __VA_ARGS__ stays in place, so each use needs at least one argument.
#define CLP_LOG(level, fmt, ...) ClpLog(level, "<%s:%d> " fmt, kSource, __LINE__, __VA_ARGS__)

// Level 300 for a failure, 600 (with code 0) for success.
uint32_t ResultLevel(int code) { return code != 0 ? 300 : 600; }

// Several internal codes share one result, so the translation cannot be reversed: -10007, -10008
// and -20101 all become 34.
int32_t NormalizeClpError(int code) {
  static constexpr struct { int internal; int32_t returned; } kTable[] = {
      {0, 0},          {-10001, 3},  {-10002, 11}, {-10003, 9},  {-10004, 16}, {-10005, 13},
      {-10006, 2},     {-10007, 34}, {-10008, 34}, {-10009, 24}, {-10010, 11}, {-10011, 13},
      {-10012, 9},     {-10098, 4},  {-10099, 11}, {-20100, 1},  {-20101, 34}, {-20102, 8},
      {-20103, 1},     {-20104, 29}, {-20105, 23}, {-20106, 27}, {-20107, 29}, {-20108, 29},
      {20101, 21},
  };
  for (const auto& e : kTable)
    if (e.internal == code) return e.returned;
  // A code without a row passes through unchanged. This is how the camera statuses that Retry
  // tests, 13, 17 and 20, reach the host as they are.
  return code;
}

// The returned pointer shares ownership, so a camera stays alive for the running call even if its
// entry leaves the list. Exports answer an unknown cookie with a plain 1.
std::shared_ptr<QzCLCamera> FindDeviceById(uint32_t cookie) {
  for (const auto& c : M().cameras)
    if (c->cookie == cookie) return c;
  return nullptr;
}

// The GenICam root as the machine environment holds it in the registry (not
// the process's environment, which a host may have started with other values).
std::optional<std::string> GenICamRoot() {
  char value[win32::MAX_PATH] = {};
  // Going in, size is the capacity of the buffer in bytes, including room for the closing zero.
  win32::DWORD size = sizeof value;
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, kEnvironmentKey, kRootVariable, win32::RRF_RT_REG_SZ, nullptr,
                          value, &size) != win32::ERROR_SUCCESS)
    return std::nullopt;  // missing, too long for a path, or unreadable
  return std::string(value);
}

int GetCLProtocolPath() {
  Module& m = M();
  // Cleared first, so every failure below leaves an empty folder and not the one from an earlier
  // start.
  m.folder.clear();
  std::optional<std::string> root = GenICamRoot();
  if (!root || root->empty()) return kErrFolderNotFound;
  const std::string folder = *root + "\\CLProtocol";
  // The folder is accepted only if this library file exists in it. The test uses the translated
  // library name, while the folder itself is stored as HostPath returns it.
  const std::string check = win32::HostLibraryName(folder + "\\x64\\Regbridge.dll");
  if (check.size() > 4095) return kErrFolderNotFound;
  // With an error code, is_regular_file reports trouble without throwing. A path that cannot be
  // examined counts as not found.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(check, ec)) return kErrFolderNotFound;
  m.folder = win32::HostPath(folder);
  return 0;
}

// Copies an identifier's characters; *size becomes their number. A buffer
// shorter than the text is asked for one byte more than that; a zero follows
// the characters where the buffer has room for it.
int CopyIdentifier(const std::string& text, char* buffer, uint32_t* size) {
  if (!buffer || !size) return kErrInvalidPointer;
  const auto length = static_cast<uint32_t>(text.size());
  // For "ABC", a size of 2 fails and becomes 4; a size of 3 receives the three characters without
  // a zero; a size of 4 or more receives the zero too. Both successes set the size to 3.
  if (*size < length) {
    *size = length + 1;
    return kErrBufferTooSmall;
  }
  std::memcpy(buffer, text.data(), length);
  // This test needs the caller's capacity, so it must come before *size is overwritten with the
  // length.
  if (*size > length) buffer[length] = '\0';
  *size = length;
  return 0;
}

// ProbeDevice compares this text with what ComposeCommand builds for the loaded camera. A change
// in the order of the parts here makes that comparison fail and costs an extra exchange.
std::string BuildProbeCommand(const QzCLProbe& p) {
  return p.delimiters.prefix + p.user_command + p.delimiters.suffix + p.delimiters.terminator;
}

// Cuts out the line holding the keyword and returns the second text a pattern finds in it. With
// status ">" and keyword "model", the reply "a>model: X>" has its key at 2 and its end at 10, so
// the line is "model: X". An empty result means no identifier.
std::string ExtractDeviceId(const QzCLProbe& p, const std::string& reply) {
  // find would report an empty keyword at position 0, so that case is turned into "not found"
  // explicitly.
  size_t key = p.keyword.empty() ? std::string::npos : reply.find(p.keyword);
  if (key == std::string::npos || p.delimiters.status.empty()) return {};
  // A line without a closing delimiter is treated as incomplete and yields no identifier.
  size_t end = reply.find(p.delimiters.status, key + 1);
  if (end == std::string::npos) return {};
  // The line starts behind the last delimiter before the keyword.
  size_t start = 0;
  // At key 0 the subtraction would wrap around and rfind would search the whole reply, so the line
  // simply starts at 0.
  if (key > 0) {
    size_t before = reply.rfind(p.delimiters.status, key - 1);
    if (before != std::string::npos) start = before + p.delimiters.status.size();
  }
  std::string line = reply.substr(start, end - start);
  for (const auto& pattern : p.id_patterns) {
    if (pattern.empty()) continue;
    // Both buffers are fresh and zeroed for each pattern, so text from a pattern that failed
    // halfway cannot be taken for a later one's result.
    uint8_t first[128] = {}, second[128] = {};
    std::vector<ScanSlot> slots{{first, sizeof first, SlotKind::Text}, {second, sizeof second, SlotKind::Text}};
    // Both slots must be filled and the second must not be empty. The first pattern to manage this
    // decides, so the order of id_patterns matters.
    if (ScanPattern(line, pattern, slots) == 2 && second[0]) return reinterpret_cast<char*>(second);
  }
  return {};
}

// One identification exchange: write the command, read until quiet.
int ProbeExchange(ClpSerialInterface* port, const QzCLProbe& p, const std::string& command, uint32_t timeout,
                  std::string& reply) {
  WritePort(port, command, timeout);  // a failed write shows as a missing reply
  // The caller's timeout applies to the write; the read gets the fixed 100 instead.
  return ReadReplyUntilQuiet(port, p.status, reply, static_cast<size_t>(p.read_length), 100);
}

// Sends the command of each probe until a reply yields an identifier that belongs to a listed
// file, then loads that description and registers a camera. A probe without a usable identifier or
// file gives way to the next; a missing baud rate or a description that does not load ends the
// search.
int ProbeDevice(ClpSerialInterface* port, char* device_id, uint32_t* size, uint32_t* cookie, uint32_t timeout) {
  Module& m = M();
  // Kept across probes: once something has answered, later probes skip the rate search and use the
  // rate already set on the port.
  bool baud_found = false;
  for (const auto& probe : m.probes) {
    const QzCLProbe& p = *probe;
    std::string accumulated;
    std::string command = BuildProbeCommand(p);
    if (!baud_found) {
      for (uint32_t flag : kProbeOrder) {
        if (port->SetBaudRate(flag) != 0) continue;
        bool done = false;
        // Silence on the first attempt moves on to the next rate. A reply without a status match
        // earns a second attempt at the same rate, and both texts are joined in accumulated.
        for (int attempt = 0; attempt < 2 && !done; ++attempt) {
          std::string reply;
          int status = ProbeExchange(port, p, command, timeout, reply);
          if (reply.empty()) {
            done = baud_found;
            if (!baud_found) break;  // next flag
            continue;
          }
          // Any bytes prove the rate, even when the status is an error. The text itself is kept
          // only for a match or a missing status.
          baud_found = true;
          if (status == 0 || status == kErrNoStatusMatch) accumulated += reply;
          if (status == 0) done = true;
        }
        if (baud_found) break;
      }
      // Reached on the first probe when no rate brought an answer. The remaining probes are not
      // tried.
      if (!baud_found) {
        CLP_LOG(400, "clpProbeDevice =>Not find port bate(%s)(%s)[%d]", "void", "void", kErrNoBaudAnswer);
        return kErrNoBaudAnswer;
      }
    }
    // Applies to later probes, which skipped the rate search, and to a rate found through replies
    // whose text was not kept.
    if (accumulated.empty()) {
      std::string reply;
      int status = ProbeExchange(port, p, command, timeout, reply);
      if (status == 0 || status == kErrNoStatusMatch) accumulated = reply;
    }
    std::string id = ExtractDeviceId(p, accumulated);
    if (id.empty()) continue;
    // The identifier must equal a file's short template exactly, the same text
    // clpGetShortDeviceIDTemplates lists for the host.
    auto name = std::find_if(m.files.begin(), m.files.end(),
                             [&](const std::string& n) { return ShortTemplate(n) == id; });
    if (name == m.files.end()) continue;
    // The camera stays local until the end, so each early return below discards it and leaves the
    // list unchanged.
    auto camera = std::make_shared<QzCLCamera>();
    std::string path = m.folder + "/" + *name;
    std::string error;
    if (!LoadDescription(camera->model, path, true, &error) || !camera->model.identification) {
      if (!error.empty()) CLP_LOG(300, "clpProbeDevice => %s[%d]", error.c_str(), kErrDescription);
      CLP_LOG(400, "clpProbeDevice =>Xml file parse failure(%s)(%s)[%d]", "void", "void", kErrDescription);
      return kErrDescription;
    }
    camera->xml_path = path;
    std::string own;
    ComposeCommand(*camera, camera->model.identification->read, own);
    // If the description's own identification command is the one already sent, the reply at hand
    // serves. Otherwise the camera is asked again with its own command.
    if (own != command) {
      if (int r = SendReadCommand(port, *camera, *camera->model.identification, accumulated)) return r;
    }
    // Copying comes before registration: a host whose buffer is too small learns the needed size,
    // can probe again, and leaves no unused camera behind.
    if (int r = CopyIdentifier(id, device_id, size)) return r;
    SetFullReply(*camera, accumulated, true);
    // The first camera gets cookie 32, the next 33. The counter moves only on success, so failed
    // probes use up no cookies.
    camera->cookie = static_cast<uint32_t>(m.cookie_counter + 32);
    *cookie = camera->cookie;
    ++m.cookie_counter;
    m.cameras.push_back(camera);
    return 0;
  }
  CLP_LOG(400, "clpProbeDevice =>Xml file not found(%s)(%s)[%d]", "void", "void", kErrDescription);
  return kErrDescription;
}

// Register exports retry on a time-out and on these camera statuses.
bool Retry(int code) { return code == kErrTimeout || code == 13 || code == 17 || code == 20; }

}  // namespace
}  // namespace regbridge

using namespace regbridge;

// The module has no error texts: the caller's buffer stays as it was.
CLP_EXPORT int32_t CLP_CALL clpGetErrorText(int32_t, char*, uint32_t*) { return 0; }

CLP_EXPORT int32_t CLP_CALL clpInitLib(ClpLogCallback callback, uint32_t level) {
  Module& m = M();
  // Cookies handed out before this call stop working, even if the start fails further down.
  m.cameras.clear();
  // Set before the first log line, so that messages about a failing start already reach the host.
  m.block = {kCallbackTag, 0, callback};
  m.level = level;
  CLP_LOG(600, "clpInitLib => GetCurrentLibVersion: (%s)", kVersion);
  if (int r = GetCLProtocolPath()) {
    CLP_LOG(300, "clpInitLib => GetCLProtocolPath: [%d]", r);
    return NormalizeClpError(r);
  }
  // The list is not emptied first: a second start lists every file again,
  // and parsing a file again merges nothing new into its description.
  EnumerateDescriptionFiles(m.folder, "xml", m.files);
  for (const auto& name : m.files) {
    QzCLProbe probe;
    std::string path = m.folder + "/" + name;
    // A file that does not parse is logged and skipped without failing the start. It stays in
    // m.files, so its short template is still listed.
    if (ParaseXML(probe, path) != 0) {
      CLP_LOG(300, "clpInitLib => ParaseXML(%s)(%s)[%d]", "void", path.c_str(), kErrDescription);
      continue;
    }
    // front() needs at least one entry after a successful parse. An empty first pattern could
    // identify nothing, so the file contributes no probe.
    if (probe.id_patterns.front().empty()) continue;
    MergeProbe(m.probes, probe);
  }
  return 0;
}

CLP_EXPORT int32_t CLP_CALL clpCloseLib() {
  Module& m = M();
  m.files.clear();
  m.probes.clear();
  m.cameras.clear();
  CLP_LOG(600, "clpCloseLib => ReleaseClp(%s)(%s)[%d]", "void", "void", 0);
  // Cleared after the log line above, which would otherwise be dropped.
  m.block.callback = nullptr;
  m.level = 800;
  return 0;
}

CLP_EXPORT int32_t CLP_CALL clpGetShortDeviceIDTemplates(char* buffer, uint32_t* size) {
  if (!size) return NormalizeClpError(kErrInvalidPointer);
  if (M().files.empty()) return 0;  // nothing to write
  std::string text;
  for (const auto& name : M().files) text += ShortTemplate(name) + "\t";
  // Files with templates "A" and "B" give "A\tB\t", then "A\tB", and need becomes 4 with the zero
  // byte. The list is not empty here, so there is a tab to remove.
  text.pop_back();  // the final tab becomes the zero byte
  uint32_t need = static_cast<uint32_t>(text.size() + 1);
  // A host may ask for the length with a buffer too small, or none.
  if (*size < need) {
    *size = need;
    return NormalizeClpError(kErrBufferTooSmall);
  }
  // Checked after the size, so a null buffer with a size of 0 gets the needed length instead of a
  // pointer error.
  if (!buffer) return NormalizeClpError(kErrInvalidPointer);
  std::memcpy(buffer, text.c_str(), need);
  return 0;
}

CLP_EXPORT int32_t CLP_CALL clpProbeDevice(ClpSerialInterface* port, const char* id_template, char* device_id,
                                           uint32_t* size, uint32_t* cookie, uint32_t timeout_ms) {
  // A module without probes, as before clpInitLib or after clpCloseLib, is reported like a null
  // argument.
  if (!port || !id_template || !device_id || !size || !cookie || M().probes.empty())
    return NormalizeClpError(kErrInvalidPointer);
  return NormalizeClpError(ProbeDevice(port, device_id, size, cookie, timeout_ms));
}

CLP_EXPORT int32_t CLP_CALL clpGetXMLIDs(ClpSerialInterface*, uint32_t cookie, char* buffer, uint32_t* size) {
  auto c = FindDeviceById(cookie);
  if (!c) return 1;
  // The XML ID is the path of the description file that ProbeDevice loaded for this camera.
  return NormalizeClpError(CopyIdentifier(c->xml_path, buffer, size));
}

// The host reads the description through its XML ID: nothing is written here.
CLP_EXPORT int32_t CLP_CALL clpGetXMLDescription(ClpSerialInterface*, uint32_t cookie, char*, uint32_t*, uint32_t) {
  return FindDeviceById(cookie) ? 0 : 1;
}

CLP_EXPORT int32_t CLP_CALL clpContinueWriteRegister(ClpSerialInterface*, uint32_t cookie, uint8_t, uint32_t) {
  // No write is left pending between calls, so only the cookie is checked.
  return FindDeviceById(cookie) ? 0 : 1;
}

CLP_EXPORT int32_t CLP_CALL clpReadRegister(ClpSerialInterface* port, uint32_t cookie, int64_t address,
                                            char* buffer, int64_t length, uint32_t timeout_ms) {
  auto c = FindDeviceById(cookie);
  if (!c) return 1;
  // Stands as the result when the arguments are rejected below, so that case is logged and
  // translated like any other failure.
  int r = kErrInvalidPointer;
  // A null buffer is accepted when no bytes are requested.
  if (port && (buffer || length == 0)) {
    // Addresses above zero get up to three tries, others just one. Two time-outs followed by a
    // success return 0; after three failures the last code is returned.
    for (int attempt = 0; attempt < (address > 0 ? 3 : 1); ++attempt) {
      r = ReadRegister(port, *c, address, reinterpret_cast<uint8_t*>(buffer), length, timeout_ms);
      if (!Retry(r)) break;
    }
  }
  CLP_LOG(ResultLevel(r), "clpReadRegister => ReadRegister(%s)(%s)[%d]", "QzCLCamera", "buffer", r);
  return NormalizeClpError(r);
}

CLP_EXPORT int32_t CLP_CALL clpWriteRegister(ClpSerialInterface* port, uint32_t cookie, int64_t address,
                                             const char* buffer, int64_t length, uint32_t timeout_ms) {
  auto c = FindDeviceById(cookie);
  if (!c) return 1;
  int r = kErrInvalidPointer;
  if (port && (buffer || length == 0)) {
    // Each retry sends the whole write again, so after a time-out the camera may receive the same
    // data more than once.
    for (int attempt = 0; attempt < (address > 0 ? 3 : 1); ++attempt) {
      r = WriteRegister(port, *c, address, reinterpret_cast<const uint8_t*>(buffer), length, timeout_ms);
      if (!Retry(r)) break;
    }
  }
  CLP_LOG(ResultLevel(r), "clpWriteRegister => WriteRegister(%s)(%s)[%d]", "QzCLCamera", "buffer", r);
  return NormalizeClpError(r);
}

CLP_EXPORT int32_t CLP_CALL clpWriteHeartBeat(ClpSerialInterface* port, uint32_t cookie, uint32_t timeout_ms) {
  auto c = FindDeviceById(cookie);
  if (!c) return 1;
  // A single check without retries: a time-out goes straight back to the host.
  int r = port ? CheckAlive(port, *c, timeout_ms) : kErrInvalidPointer;
  CLP_LOG(ResultLevel(r), "clpWriteHeartBeat => WriteRegister(%s)(%d)[%d]", "QzCLCamera",
          static_cast<int>(timeout_ms), r);
  return NormalizeClpError(r);
}

CLP_EXPORT int32_t CLP_CALL clpDisconnect(uint32_t cookie) {
  auto& list = M().cameras;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c->cookie == cookie; });
  // An unknown cookie is not an error, so disconnecting twice also returns 0.
  if (it != list.end()) list.erase(it);
  CLP_LOG(600, "clpDisconnect => CloseDevice(%s)(%s)[%d]", "void", "void", 0);
  return 0;
}

CLP_EXPORT int32_t CLP_CALL clpGetCLProtocolVersion(uint32_t* major, uint32_t* minor) {
  if (!major || !minor) return NormalizeClpError(kErrInvalidPointer);
  *major = 1;
  *minor = 1;
  return 0;
}

CLP_EXPORT int32_t CLP_CALL clpGetParam(ClpSerialInterface* port, int32_t id, uint32_t cookie, void* value,
                                        int64_t size, uint32_t timeout_ms) {
  auto c = FindDeviceById(cookie);
  if (!c) return 1;
  // Parameters -1 and -2 go through the camera functions and need a port. Parameters 1 and 2 read
  // module state and work without one, though a valid cookie is still required.
  if (!value || ((id == -1 || id == -2) && !port)) return NormalizeClpError(kErrInvalidPointer);
  Module& m = M();
  auto* bytes = static_cast<uint8_t*>(value);
  int r;
  switch (id) {
    case -2:
      r = GetSupportedBaudrate(port, *c, bytes, size);
      CLP_LOG(ResultLevel(r), "clpGetParam => GetSupportedBaudrate(%s)(%s)[%d]", "QzCLCamera",
              "supported baud rate", r);
      return NormalizeClpError(r);
    case -1:
      r = GetBaudrate(port, *c, bytes, size, timeout_ms);
      CLP_LOG(ResultLevel(r), "clpGetParam => GetBaudrate(%s)(%s)[%d]", "QzCLCamera", "baud rate", r);
      return NormalizeClpError(r);
    case 1:
      // The size must match exactly; a larger buffer is refused with the same code as a smaller
      // one.
      if (size != sizeof m.level) return NormalizeClpError(kErrBufferTooSmall);
      std::memcpy(value, &m.level, sizeof m.level);
      return 0;
    case 2:
      if (size != sizeof m.block) return NormalizeClpError(kErrBufferTooSmall);
      std::memcpy(value, &m.block, sizeof m.block);
      return 0;
    default:
      return NormalizeClpError(kErrUnknown);
  }
}

CLP_EXPORT int32_t CLP_CALL clpSetParam(ClpSerialInterface* port, int32_t id, uint32_t cookie, const void* value,
                                        int64_t size, uint32_t timeout_ms) {
  auto c = FindDeviceById(cookie);
  if (!c) return 1;
  // Parameter -2 is refused whatever the value, so a null there still gets kErrCannotSet.
  if (!value && id != -2) return NormalizeClpError(kErrInvalidPointer);
  Module& m = M();
  switch (id) {
    case -2:
      return NormalizeClpError(kErrCannotSet);
    case -1: {
      if (!port) return NormalizeClpError(kErrInvalidPointer);
      int r = SetBaudrate(port, *c, static_cast<const uint8_t*>(value), size, timeout_ms);
      CLP_LOG(ResultLevel(r), "clpSetParam => SetBaudrate(%s)(%s)[%d]", "QzCLCamera", "void", r);
      return NormalizeClpError(r);
    }
    case 1:
      if (size != sizeof m.level) return NormalizeClpError(kErrBufferTooSmall);
      std::memcpy(&m.level, value, sizeof m.level);
      return 0;
    case 2:
      // The host replaces the whole block: tag and logging callback.
      if (size != sizeof m.block) return NormalizeClpError(kErrBufferTooSmall);
      // The new callback applies from the next log line on; a null one silences logging.
      std::memcpy(&m.block, value, sizeof m.block);
      return 0;
    default:
      return NormalizeClpError(kErrUnknown);
  }
}

CLP_EXPORT int32_t CLP_CALL clpIsParamSupported(int32_t id) {
  // Keep this list in step with the cases of clpGetParam and clpSetParam. -2 counts as supported
  // although it can only be read.
  return id == -2 || id == -1 || id == 1 || id == 2 ? 0 : NormalizeClpError(kErrUnknown);
}

CLP_EXPORT int32_t CLP_CALL clpGetUpdateAccessMode(uint32_t cookie, int64_t address, int32_t* mode) {
  auto c = FindDeviceById(cookie);
  if (!c) return 1;
  if (!mode) return NormalizeClpError(kErrInvalidPointer);
  FeaturePtr f = c->FindFeatureByAddress(static_cast<uint64_t>(address));
  // No feature at this address: the host's own code is returned directly and *mode stays
  // untouched.
  if (!f) return 34;
  *mode = f->access_mode;
  return 0;
}

// No camera of this module raises events: nothing is written.
CLP_EXPORT int32_t CLP_CALL clpGetEventData(ClpSerialInterface*, uint32_t cookie, char*, uint32_t*, uint32_t) {
  return FindDeviceById(cookie) ? 0 : 1;
}
