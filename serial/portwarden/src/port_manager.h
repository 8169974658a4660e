// What the COM-port manager does beside its window: the boards it lists, their
// registry records, the Apply and Release actions over the port engine, and
// the status message of a result.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "port_engine.h"

namespace portwarden {

struct BoardEntry {
  int comNumber = 0;   // 0: no port
  unsigned index = 0;  // within its board type, as the board library numbers it
  unsigned version = 0;
  int type = kBoardTypePcie;
};
// By board name, byte-wise: list row k is the k-th entry.
using BoardMap = std::map<std::string, BoardEntry>;

struct BrandingNames {
  bool found = false;
  std::string software = "Grabstudio", program = "Portwarden", family = "Tarsel-CL", version = " V2.3";
};
// Reads "BoardConfig.ini" below the installation folder when it exists.
BrandingNames LoadBranding();

// "SOFTWARE\MOLB\Grabstudio\PCIE<i>" (type 2) or "...\USB30<i>" (type 1).
std::string BoardRecordKey(int type, unsigned index);
// "ComUserNumber" of the record, 0 when missing; *denied tells a refused open.
int ReadBoardComNumber(const std::string& key, bool* denied);
// Both numbers and an empty "DeviceName"; false when the record cannot be written.
bool WriteBoardComInfo(int type, unsigned index, int comNumber);

// Type 2 boards are listed when their name holds "CL", "CameraLink" or
// "Camera Link" (in that case); type-1 devices always.
bool IsListedBoard(int type, const std::string& name);
// The boards of the board library: type 2 boards whose name holds "CL",
// "CameraLink" or "Camera Link", and every type-1 device. A board keeps the
// COM number of its record only when that port exists. onDenied runs for each
// record whose open was refused.
BoardMap EnumerateCameraLinkBoards(const std::function<void()>& onDenied);

// The list's "Version" column.
std::string VersionText(const BrandingNames& names, unsigned version);

// Which action produced a result: an unknown result reads as its failure.
struct Outcome {
  int code = kSuccess;
  unsigned lastError = 0;  // the platform's, right after the operation
  bool restart = false;  // a machine restart is to be offered
};
// Binds the board to the number of list entry chosen (-1: none).
Outcome ApplyBinding(HCOMDB db, BoardEntry& board, int chosen);
// Removes the board's port and clears its record.
Outcome ReleaseBinding(HCOMDB db, BoardEntry& board);
// The status field's text of a result.
std::string StatusMessage(const Outcome& outcome);
inline constexpr const char* kInUseSuffix = "   (In Use)";
// "COM1" to "COM256", each marked when the database holds it.
std::vector<std::string> PortListEntries(HCOMDB db);

}  // namespace portwarden
