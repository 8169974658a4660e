// The virtual COM port engine: creates the root-enumerated COM device of a
// board type, moves a COM device to another number, removes devices, and
// keeps the COM-port database in step with the ports that exist. The
// operations keep no state; each opens and destroys its device sets and keys.
// The COM-port database handle is the caller's (invalid: its steps are
// skipped). Results are the codes below, 0 for success.
#pragma once

#include <string>

#include "win32/comdb.h"
#include "win32/setupapi.h"

namespace portwarden {

using win32::BOOL;
using win32::HCOMDB;

// Board types of the port devices.
inline constexpr int kBoardTypeUsb3 = 1;
inline constexpr int kBoardTypePcie = 2;

// Result codes of the port operations (the status messages are the program's).
enum Result : int {
  kSuccess = 0,
  kInfBroken = 1,
  kInstallFailed = 2,
  kChangeFailed = 3,
  kPortInUse = 4,
  kNoBoardSelected = 5,
  kRegisterFailed = 6,
  kBindFailed = 7,
  kRemoveFailed = 8,
  kNoNewNumber = 9,
};

inline constexpr int kMaxComNumber = 256;

// The hardware identifier of a board type's port devices, "" for an unknown type.
std::string HardwareIdOf(int boardType);
// "Directory" of HKLM "SOFTWARE\MOLB\Grabstudio" followed by the type's INF
// path (the directory alone for another type); 1 when it cannot be read.
int GetDriverInfPath(int boardType, std::string* path);

// Creates, registers and installs a new port device of the type; *comNumber
// becomes the number the class installer gave it. *restart is set (never
// cleared) when the platform asks for a restart.
int InstallVirtualPort(int* comNumber, BOOL* restart, int boardType);
// Moves the COM device that has oldNumber to newNumber.
int ChangeVirtualPortNumber(HCOMDB db, int oldNumber, int newNumber, int boardType);
// Removes every device of the type's hardware identifier with that number
// (0: every number); the result of the last removal, 8 when none matched.
int RemoveVirtualPorts(HCOMDB db, BOOL* restart, int boardType, int number);
int RemovePortDevice(HCOMDB db, BOOL* restart, int number, win32::HDEVINFO set,
                     win32::SP_DEVINFO_DATA* device);
// The number of the device's "PortName" (digits after its first three
// characters), 0 when it has none.
int GetDevicePortNumber(win32::HDEVINFO set, win32::SP_DEVINFO_DATA* device);
// Rewrites the database from a probe of COM1 to COM256: numbers whose port
// exists are claimed, and only those; a claim for a port absent now is
// dropped. True when the value was written.
bool RebuildComDatabase();

// What opening "\\.\COM<n>" for reading and writing, unshared, finds.
enum PortState : int { kPortAbsent = 0, kPortFree = 1, kPortHeld = 2, kNoPortNumber = 3 };
PortState ProbePort(int number);

}  // namespace portwarden
