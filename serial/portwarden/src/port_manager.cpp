/*
 * Links the boards of the board library to COM ports and keeps each link in the registry.
 * Enumeration reads every board's record, checks its port with ProbePort and builds the map that
 * the dialog lists. ApplyBinding and ReleaseBinding change a map entry through the port engine and
 * then write its record, so entry, device and record move together. Their Outcome carries the code
 * and last error that StatusMessage turns into text.
 */
#include "port_manager.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "Grabcore.h"
#include "GrabcoreParams.h"
#include "win32/ini.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace portwarden {

using namespace win32;

namespace {
constexpr const char* kGrabstudioKey = "SOFTWARE\\MOLB\\Grabstudio";

// Result code -> status text; "%08X" takes the platform's last error.
struct StatusText {
  int code;
  // Used as a printf format with one unsigned argument, so a text may hold at most one conversion,
  // and that for an unsigned value.
  const char* text;
};
constexpr StatusText kStatusTexts[] = {
    {kSuccess, "Setting successful."},
    {kInfBroken, "Serial driver inf file has been broken.\n Status: %08X."},
    {kInstallFailed, "Install virtual serial port fail.\n Status: %08X."},
    {kChangeFailed, "Change virtual serial port number fail.\n Status: %08X."},
    {kPortInUse, "Selected serial port is in use."},
    {kNoBoardSelected, "No frame grabber is selected."},
    {kRegisterFailed, "Read or write register fail. \nStatus: %08X."},
    {kBindFailed, "Binding frame grabber with com fail. \nStatus: %08X."},
    {kRemoveFailed, "Remove virtual serial port fail.\nStatus: %08X."},
};
// Lists the boards of one type into the map.
void AddBoards(int type, BoardMap& map, const std::function<void()>& onDenied) {
  unsigned count = 0;
  VornGetBoardCount(type, &count);  // unchecked: a failure leaves 0 boards
  for (unsigned i = 0; i < count; ++i) {
    // Type-2 boards are named before they are opened; type-1 devices after.
    char name[260] = {};
    unsigned size = sizeof name;
    const bool namedFirst = type == kBoardTypePcie;
    if (namedFirst) VornGetBoardName(type, i, name, &size);
    VORN_BOARD_HANDLE board = VornOpen(type, i);
    if (!namedFirst) VornGetBoardName(type, i, name, &size);
    BoardEntry entry;
    entry.index = i;
    entry.type = type;
    int version = 0;
    VornGetInfo(board, VRN_FPGA_VERSION, &version);
    entry.version = static_cast<unsigned>(version);
    bool denied = false;
    // A refused open reads as number 0. The callback runs before the name filter below, so it can
    // also report a board that the list leaves out.
    entry.comNumber = ReadBoardComNumber(BoardRecordKey(type, i), &denied);
    if (denied && onDenied) onDenied();
    VornClose(board);
    // A recorded number counts only while its port exists, free or held. Number 0 probes as
    // kNoPortNumber and stays 0.
    PortState state = ProbePort(entry.comNumber);
    if (state != kPortFree && state != kPortHeld) entry.comNumber = 0;
    if (IsListedBoard(type, name)) map.emplace(name, entry);  // a second board of the same name is not added
  }
}
}  // namespace

// The match is case-sensitive, and "CameraLink" needs its own mark because it does not contain the
// capitals "CL" side by side.
bool IsListedBoard(int type, const std::string& name) {
  if (type != kBoardTypePcie) return true;
  for (const char* mark : {"CL", "CameraLink", "Camera Link"})
    if (name.find(mark) != std::string::npos) return true;
  return false;
}

// The defaults of BrandingNames, with found false, are returned when the folder value or the ini
// file is missing.
BrandingNames LoadBranding() {
  BrandingNames names;
  char directory[260] = {};
  DWORD size = sizeof directory;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kGrabstudioKey, "Directory", RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr,
                   directory, &size) != ERROR_SUCCESS)
    return names;
  std::string file = std::string(directory) + "\\Bin\\Resource\\BoardConfig.ini";
  std::error_code ec;
  if (!std::filesystem::exists(HostPath(file), ec)) return names;
  char software[261] = {};
  GetPrivateProfileStringA("Config", "SoftwareName", "Grabstudio", software, 260, file.c_str());
  names = {true, software, "Portwarden", "Camera Link", "V2.2.0"};
  return names;
}

// The index counts within one board type, so it is not the list row: type 2 with index 0 gives the
// key ending in "\PCIE0".
std::string BoardRecordKey(int type, unsigned index) {
  return std::string(kGrabstudioKey) + (type == kBoardTypeUsb3 ? "\\USB30" : "\\PCIE") + std::to_string(index);
}

int ReadBoardComNumber(const std::string& key, bool* denied) {
  HKEY h = nullptr;
  // Full access is asked for although only a read follows, so a user who could not write the
  // record is noticed at start-up. A missing key gives 0 without setting *denied.
  LSTATUS e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &h);
  *denied = e == ERROR_ACCESS_DENIED;
  if (e != ERROR_SUCCESS) return 0;
  DWORD value = 0, size = sizeof value;
  if (RegGetValueA(h, nullptr, "ComUserNumber", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
    value = 0;
  RegCloseKey(h);
  return static_cast<int>(value);
}

bool WriteBoardComInfo(int type, unsigned index, int comNumber) {
  HKEY h = nullptr;
  // Creates the key when the board has no record yet, in the same 64-bit view that
  // ReadBoardComNumber opens.
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, BoardRecordKey(type, index).c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return false;
  DWORD number = static_cast<DWORD>(comNumber);
  // The &= does not short-circuit, so the remaining values are still written after one fails.
  bool ok = true;
  for (const char* value : {"ComSysNumber", "ComUserNumber"})
    ok &= RegSetValueExA(h, value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
          ERROR_SUCCESS;
  ok &= RegSetValueExA(h, "DeviceName", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1) == ERROR_SUCCESS;
  RegCloseKey(h);
  return ok;
}

// Type 2 goes first, and the map keeps the first entry of a name, so a type-1 device with the same
// name is dropped.
BoardMap EnumerateCameraLinkBoards(const std::function<void()>& onDenied) {
  BoardMap map;
  AddBoards(kBoardTypePcie, map, onDenied);
  AddBoards(kBoardTypeUsb3, map, onDenied);
  return map;
}

std::string VersionText(const BrandingNames& names, unsigned version) {
  std::string text = names.family + " Frame Grabber";
  if (version) {
    char v[40];
    // One byte per part, with the top byte ignored: 0x010203 gives " 1.2.3". Version 0 adds no
    // number.
    std::snprintf(v, sizeof v, " %u.%u.%u", (version >> 16) & 0xFF, (version >> 8) & 0xFF, version & 0xFF);
    text += v;
  }
  return text;
}

// A board without a port first gets one from the installer, which is then moved to the chosen
// number. List index 4 means COM5: if the installer gave COM2, the port moves to COM5 and a
// restart is offered. With no choice, wanted is 0, the move answers kNoNewNumber, and the
// installer's number stays.
Outcome ApplyBinding(HCOMDB db, BoardEntry& board, int chosen) {
  Outcome out;
  const int wanted = chosen >= 0 ? chosen + 1 : 0;
  if (board.comNumber == 0) {
    BOOL restart = FALSE;
    int created = 0;
    out.code = InstallVirtualPort(&created, &restart, board.type);
    // Taken at once, because later platform calls can replace the last error.
    out.lastError = GetLastError();
    out.restart = restart;
    if (out.code != kSuccess) {
      return out;
    }
    board.comNumber = created;
  }
  out.code = ChangeVirtualPortNumber(db, board.comNumber, wanted, board.type);
  out.lastError = GetLastError();
  if (out.code == kSuccess && wanted != board.comNumber) {
    board.comNumber = wanted;
    out.restart = true;
  }
  // Runs even when the move failed, so a newly installed port is recorded under the number it has.
  // If the write fails, the error is saved before the removal can replace it.
  if (!WriteBoardComInfo(board.type, board.index, board.comNumber)) {
    out.lastError = GetLastError();
    BOOL restart = FALSE;
    RemoveVirtualPorts(db, &restart, board.type, board.comNumber);
    board.comNumber = 0;
    out.code = kBindFailed;
  }
  return out;
}

Outcome ReleaseBinding(HCOMDB db, BoardEntry& board) {
  Outcome out;
  if (board.comNumber != 0) {
    BOOL restart = FALSE;
    out.code = RemoveVirtualPorts(db, &restart, board.type, board.comNumber);
    out.lastError = GetLastError();
    out.restart = restart;
  }
  // After a failed removal the entry and record keep their number, so Release can be tried again.
  // A board without a port still gets its record cleared.
  if (board.comNumber == 0 || out.code == kSuccess) {
    board.comNumber = 0;
    WriteBoardComInfo(board.type, board.index, 0);
  }
  return out;
}

std::string StatusMessage(const Outcome& outcome) {
  auto find = [](int code) -> const char* {
    for (const StatusText& s : kStatusTexts)
      if (s.code == code) return s.text;
    return nullptr;
  };
  // Codes without a text of their own (no number chosen, ...) are successes.
  const char* text = find(outcome.code);
  if (!text) text = find(kSuccess);
  char message[256];
  std::snprintf(message, sizeof message, text, outcome.lastError);
  return message;
}

std::vector<std::string> PortListEntries(HCOMDB db) {
  // Rebuilding first drops claims of absent ports, so they are not marked as in use below.
  RebuildComDatabase();
  // Byte n - 1 belongs to COMn. It starts zeroed, so with an invalid handle no entry is marked.
  std::array<BYTE, kMaxComNumber> usage{};
  DWORD reported = 0;
  if (db != HCOMDB_INVALID_HANDLE_VALUE)
    ComDBGetCurrentPortUsage(db, usage.data(), kMaxComNumber, CDB_REPORT_BYTES, &reported);
  std::vector<std::string> entries;
  // No number may be skipped: ApplyBinding takes list index + 1 as the COM number.
  for (int n = 1; n <= kMaxComNumber; ++n)
    entries.push_back("COM" + std::to_string(n) + (usage[n - 1] ? kInUseSuffix : ""));
  return entries;
}

}  // namespace portwarden
