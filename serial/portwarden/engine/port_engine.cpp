/*
 * Installs, renumbers, removes and probes virtual serial ports through SetupAPI, the registry, the
 * COM port database and DOS device names. A table gives each board type its hardware identifier
 * and INF path, from which installing and driver updates start. Renumbering and removal walk the
 * present devices of the "Ports" class and recognise a port by the number in its PortName value. A
 * renumbering checks the new number first, then moves the DOS name, then the other records; only
 * the name move is rolled back on failure. The database handle belongs to the caller, and work
 * goes on without it when it is invalid.
 */
#include "port_engine.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "win32/file.h"
#include "win32/registry.h"

namespace portwarden {

using namespace win32;

namespace {

// Board type -> hardware identifier and INF path below the installation folder.
struct PortDriver {
  int boardType;
  const char* hardwareId;
  // Starts with a backslash because it is appended to the installation folder without a separator.
  const char* infPath;
};
constexpr PortDriver kPortDrivers[] = {
    {kBoardTypePcie, "*ZUNVC", "\\Drivers\\CameraLinkCom\\Portmirror.inf"},
    {kBoardTypeUsb3, "*ZUNUSB", "\\Drivers\\PortmirrorU30\\ZunUSBSerial_1.inf"},
};
// Null for a board type that is not in the table; the callers must test for it before reading a
// field.
const PortDriver* DriverOf(int boardType) {
  for (const PortDriver& d : kPortDrivers)
    if (d.boardType == boardType) return &d;
  return nullptr;
}

constexpr const char* kGrabstudioKey = "SOFTWARE\\MOLB\\Grabstudio";
constexpr const char* kSerialCommKey = "Hardware\\DeviceMap\\SerialComm";

// Owners of the platform's handles.
class DeviceSet {
 public:
  // Takes over the handle: the destructor frees the list, so a device found in it must not be used
  // after this object is gone.
  explicit DeviceSet(HDEVINFO h) : h_(h) {}
  ~DeviceSet() {
    if (ok()) SetupDiDestroyDeviceInfoList(h_);
  }
  DeviceSet(const DeviceSet&) = delete;
  DeviceSet& operator=(const DeviceSet&) = delete;
  bool ok() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  HDEVINFO get() const { return h_; }

 private:
  HDEVINFO h_;
};

// Closes its key on destruction and cannot be copied, so no key is closed twice.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey() {
    if (ok()) RegCloseKey(h_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  void reset(HKEY h) {
    if (ok()) RegCloseKey(h_);
    h_ = h;
  }
  // Two failure values are covered: SetupDiOpenDevRegKey answers INVALID_HANDLE_VALUE, while a key
  // that was never opened stays null.
  bool ok() const { return h_ && h_ != reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE); }
  HKEY get() const { return h_; }
  // For an empty object only: a call that writes through this pointer replaces the handle without
  // closing the old one, unlike reset.
  HKEY* out() { return &h_; }

 private:
  HKEY h_ = nullptr;
};

std::string PortName(int number) { return "COM" + std::to_string(number); }
// The "\\.\" prefix is needed for numbers above 9: CreateFile knows COM1 to COM9 by their bare
// names, but not COM10.
std::string DevicePath(int number) { return "\\\\.\\COM" + std::to_string(number); }

// Opens the path unshared, closes it again, and answers the open's error.
DWORD TryOpen(const std::string& path, DWORD access, DWORD flags = 0) {
  // Share mode 0 asks for sole use and OPEN_EXISTING creates nothing, so the result tells whether
  // the port exists and is free at this moment. It reserves nothing for later.
  HANDLE h = CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(h);
  return ERROR_SUCCESS;
}

bool PortsClass(GUID* guid) {
  DWORD count = 0;
  // There is room for one GUID, so the first class of that name is taken.
  return SetupDiClassGuidsFromNameA("Ports", guid, 1, &count) && count >= 1;
}

std::string FirstHardwareId(HDEVINFO set, SP_DEVINFO_DATA* device) {
  // The property is a list of zero-terminated strings. Returning the buffer as a string stops at
  // the first zero, which leaves the first identifier; the size passed keeps the last byte zero.
  char ids[512] = {};
  if (!SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_HARDWAREID, nullptr,
                                         reinterpret_cast<BYTE*>(ids), sizeof ids - 1, nullptr))
    return std::string();
  return ids;
}

// Calls visit for each present device of the "Ports" class until it answers
// false; 1 when the class is unknown, 2 when its devices cannot be listed.
int ForEachPort(const std::function<bool(HDEVINFO, SP_DEVINFO_DATA*)>& visit) {
  GUID ports{};
  if (!PortsClass(&ports)) return 1;
  // DIGCF_PRESENT leaves out devices that are registered but not attached now.
  DeviceSet set(SetupDiGetClassDevsA(&ports, nullptr, nullptr, DIGCF_PRESENT));
  if (!set.ok()) return 2;
  SP_DEVINFO_DATA device{};
  // SetupAPI rejects the structure unless its size is filled in first.
  device.cbSize = sizeof device;
  // The set is destroyed when this function returns, so visit must finish with the handle and the
  // device before it answers.
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set.get(), i, &device); ++i)
    if (!visit(set.get(), &device)) break;
  return 0;
}

// The first string value of SERIALCOMM whose data is oldName becomes newName.
bool RenameSerialCommEntry(const std::string& oldName, const std::string& newName) {
  RegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_QUERY_VALUE | KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                    key.out()) != ERROR_SUCCESS)
    return false;
  for (DWORD i = 0;; ++i) {
    char name[256];
    BYTE data[256];
    // RegEnumValueA overwrites both sizes with the lengths it found, so they are set anew in each
    // round. One byte of data is held back for the terminator written below.
    DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
    LSTATUS e = RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, data, &dataSize);
    if (e == ERROR_NO_MORE_ITEMS) return true;  // no entry to follow the port
    if (e != ERROR_SUCCESS) return false;
    // Registry strings need not be stored with a terminator; without this zero strcmp could run
    // past the data.
    data[dataSize] = 0;
    if (type != REG_SZ || std::strcmp(reinterpret_cast<char*>(data), oldName.c_str()) != 0) continue;
    return RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(newName.c_str()),
                          static_cast<DWORD>(newName.size() + 1)) == ERROR_SUCCESS;
  }
}

bool ComDbInUse(HCOMDB db, int number) {
  // Without a database, or when it cannot be read, the number counts as unused, and MoveDevice
  // then relies on its attempt to open the port.
  if (db == HCOMDB_INVALID_HANDLE_VALUE) return false;
  std::array<BYTE, kMaxComNumber> usage{};
  DWORD reported = 0;
  if (ComDBGetCurrentPortUsage(db, usage.data(), kMaxComNumber, CDB_REPORT_BYTES, &reported) != ERROR_SUCCESS)
    return false;
  // Port numbers start at 1 and the array at 0: COM3 is usage[2], and it counts only if at least 3
  // entries were reported.
  return number >= 1 && static_cast<DWORD>(number) <= reported && usage[number - 1];
}

// Steps 5 to 10 of a renumbering, after the DOS name moved: each answers
// whether it worked.
bool MoveDeviceRecords(HCOMDB db, HDEVINFO set, SP_DEVINFO_DATA* device, int oldNumber, int newNumber,
                       int boardType, int* infResult) {
  const std::string oldName = PortName(oldNumber), newName = PortName(newNumber);
  // A failed step clears ok but does not stop the later ones, so as many records as possible
  // follow the DOS name, which has already moved.
  bool ok = RenameSerialCommEntry(oldName, newName);
  if (db != HCOMDB_INVALID_HANDLE_VALUE) {
    ComDBReleasePort(db, static_cast<DWORD>(oldNumber));
    // TRUE forces the claim even if the number is already marked as used; MoveDevice has checked
    // for that beforehand.
    ok &= ComDBClaimPort(db, static_cast<DWORD>(newNumber), TRUE, nullptr) == ERROR_SUCCESS;
  }
  char description[256] = {};
  // The bare port name serves when the device has no description. With the description "Serial
  // Port" and number 7 the result is "Serial Port (COM7)".
  std::string friendly = newName;
  if (SetupDiGetDeviceRegistryPropertyA(set, device, SPDRP_DEVICEDESC, nullptr,
                                        reinterpret_cast<BYTE*>(description), sizeof description, nullptr)) {
    char text[300];
    std::snprintf(text, sizeof text, "%s (%s)", description, newName.c_str());
    friendly = text;
  }
  ok &= SetupDiSetDeviceRegistryPropertyA(set, device, SPDRP_FRIENDLYNAME,
                                          reinterpret_cast<const BYTE*>(friendly.c_str()),
                                          static_cast<DWORD>(friendly.size() + 1)) != FALSE;
  RegKey hardware;
  // DIREG_DEV selects the device's hardware key, the one where GetDevicePortNumber looks up
  // PortName, so later searches find the port under its new number.
  hardware.reset(SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_WRITE));
  ok &= hardware.ok() && RegSetValueExA(hardware.get(), "PortName", 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(newName.c_str()),
                                        static_cast<DWORD>(newName.size() + 1)) == ERROR_SUCCESS;
  SP_DEVINSTALL_PARAMS_A params{};
  params.cbSize = sizeof params;
  bool changed = SetupDiGetDeviceInstallParamsA(set, device, &params) != FALSE;
  params.Flags |= DI_PROPERTIES_CHANGE;
  // Each call depends on the one before: the flags are read, changed and written back, then the
  // property change is attached to the device, and only then is the class installer asked to carry
  // it out. The first failure skips the rest.
  changed = changed && SetupDiSetDeviceInstallParamsA(set, device, &params);
  SP_PROPCHANGE_PARAMS change{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE}, DICS_PROPCHANGE,
                              DICS_FLAG_GLOBAL, 0};
  changed = changed && SetupDiSetClassInstallParamsA(set, device, &change.ClassInstallHeader, sizeof change) &&
            SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, device);
  ok &= changed;
  std::string inf;
  *infResult = GetDriverInfPath(boardType, &inf);
  // Without the INF path there is no driver to update. The code goes back through infResult, and
  // MoveDevice reports it in preference to ok.
  if (*infResult != kSuccess) return ok;
  BOOL reboot = FALSE;
  ok &= UpdateDriverForPlugAndPlayDevicesA(nullptr, HardwareIdOf(boardType).c_str(), inf.c_str(), 0, &reboot) !=
        FALSE;
  return ok;
}

}  // namespace

std::string HardwareIdOf(int boardType) {
  const PortDriver* d = DriverOf(boardType);
  return d ? d->hardwareId : "";
}

int GetDriverInfPath(int boardType, std::string* path) {
  char directory[260] = {};
  DWORD size = sizeof directory;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, kGrabstudioKey, "Directory", RRF_RT_REG_SZ, nullptr, directory, &size) !=
      ERROR_SUCCESS)
    return kInfBroken;
  const PortDriver* d = DriverOf(boardType);
  *path = std::string(directory) + (d ? d->infPath : "");
  return kSuccess;
}

// Answers 0 when the key or the value is missing or holds no more than the three-letter prefix, so
// callers can treat 0 as "no number". "COM12" gives atoi("12"), which is 12.
int GetDevicePortNumber(HDEVINFO set, SP_DEVINFO_DATA* device) {
  RegKey key;
  key.reset(SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE));
  if (!key.ok()) return 0;
  char name[64] = {};
  DWORD size = sizeof name - 1;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) !=
          ERROR_SUCCESS ||
      std::strlen(name) <= 3)
    return 0;
  return std::atoi(name + 3);
}

// Registers a new device node, then lets the driver update install the INF on it. comNumber is
// written only on success.
int InstallVirtualPort(int* comNumber, BOOL* restart, int boardType) {
  std::string inf;
  if (GetDriverInfPath(boardType, &inf) != kSuccess) return kInfBroken;
  const std::string hardwareId = HardwareIdOf(boardType);
  GUID classGuid{};
  char className[MAX_CLASS_NAME_LEN];
  // The class comes from the INF itself, so the device is created in the class its driver belongs
  // to.
  if (!SetupDiGetINFClassA(inf.c_str(), &classGuid, className, sizeof className, nullptr)) return kInfBroken;
  DeviceSet set(SetupDiCreateDeviceInfoList(&classGuid, nullptr));
  if (!set.ok()) return kInstallFailed;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  if (!SetupDiCreateDeviceInfoA(set.get(), className, &classGuid, nullptr, nullptr, DICD_GENERATE_ID, &device))
    return kInstallFailed;
  // The property is a list of strings: one zero ends the identifier, the second ends the list.
  // Both count in ids.size() and so are written.
  const std::string ids = hardwareId + '\0' + '\0';
  // The identifier must be stored before the device is registered and the driver updated, because
  // the update finds its devices by this identifier.
  if (!SetupDiSetDeviceRegistryPropertyA(set.get(), &device, SPDRP_HARDWAREID,
                                         reinterpret_cast<const BYTE*>(ids.data()), static_cast<DWORD>(ids.size())) ||
      !SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set.get(), &device))
    return kInstallFailed;
  DWORD error = ERROR_SUCCESS;
  int number = 0;
  if (!UpdateDriverForPlugAndPlayDevicesA(nullptr, hardwareId.c_str(), inf.c_str(), 0, restart))
    error = GetLastError();
  else if (!(number = GetDevicePortNumber(set.get(), &device)))
    error = ERROR_GEN_FAILURE;  // installed, but the class installer gave it no number
  if (error != ERROR_SUCCESS) {
    // A device that did not install is not left registered behind.
    SP_REMOVEDEVICE_PARAMS remove{{sizeof(SP_CLASSINSTALL_HEADER), DIF_REMOVE}, DI_REMOVEDEVICE_GLOBAL, 0};
    if (SetupDiSetClassInstallParamsA(set.get(), &device, &remove.ClassInstallHeader, sizeof remove))
      SetupDiCallClassInstaller(DIF_REMOVE, set.get(), &device);
    // The removal above may change the thread's last error, so the cause of the failed
    // installation is put back for the caller.
    SetLastError(error);
    return kInstallFailed;
  }
  *comNumber = number;
  return kSuccess;
}

namespace {
// Steps of a renumbering once the device with the old number is found.
int MoveDevice(HCOMDB db, HDEVINFO set, SP_DEVINFO_DATA* device, int oldNumber, int newNumber, int boardType) {
  // Checked first, so asking for the current number succeeds at once, although the device itself
  // would make that number look taken.
  if (oldNumber == newNumber) return kSuccess;
  if (newNumber == 0) return kNoNewNumber;
  if (newNumber > kMaxComNumber) return kChangeFailed;
  // The new number must be free in the database and have no port.
  if (ComDbInUse(db, newNumber)) return kPortInUse;
  DWORD open = TryOpen(DevicePath(newNumber), GENERIC_READ);
  // An open that succeeds means the port exists, and access denied means that a program holds it.
  // Other errors are taken to mean that the number has no port.
  if (open == ERROR_SUCCESS || open == ERROR_ACCESS_DENIED) return kPortInUse;

  // Move the DOS name, unless a program holds the old port.
  const std::string oldName = PortName(oldNumber), newName = PortName(newNumber);
  char target[512];
  // If the old name is not defined there is nothing to move, and only the records are changed.
  // Otherwise target receives the device path that the new name must point to.
  if (QueryDosDeviceA(oldName.c_str(), target, sizeof target)) {
    char oldPath[64];
    std::snprintf(oldPath, sizeof oldPath, "\\\\.\\%s", oldName.c_str());
    if (TryOpen(oldPath, GENERIC_READ) != ERROR_SUCCESS) return kPortInUse;
    bool removed = DefineDosDeviceA(DDD_REMOVE_DEFINITION, oldName.c_str(), nullptr);
    if (!DefineDosDeviceA(DDD_RAW_TARGET_PATH, newName.c_str(), target)) {
      // The old name is restored from the saved target only if it was really removed; the records
      // are still untouched here, so the port keeps its old number.
      if (removed) DefineDosDeviceA(DDD_RAW_TARGET_PATH, oldName.c_str(), target);
      return kChangeFailed;
    }
  }
  int infResult = kSuccess;
  bool ok = MoveDeviceRecords(db, set, device, oldNumber, newNumber, boardType, &infResult);
  if (infResult != kSuccess) return infResult;
  // A step that failed after the name moved leaves the port half moved: say so.
  return ok ? kSuccess : kChangeFailed;
}
}  // namespace

int ChangeVirtualPortNumber(HCOMDB db, int oldNumber, int newNumber, int boardType) {
  // Stays in place when the walk ends without a match. The visitor stops at the first device with
  // the old number, since the walk must not go on over a device that has just changed.
  int result = kChangeFailed;  // no device has the old number
  int listed = ForEachPort([&](HDEVINFO set, SP_DEVINFO_DATA* device) {
    if (GetDevicePortNumber(set, device) != oldNumber) return true;
    result = MoveDevice(db, set, device, oldNumber, newNumber, boardType);
    return false;
  });
  // A failed listing comes back as 1 or 2 from ForEachPort and takes precedence, because no device
  // was visited then.
  return listed != 0 ? listed : result;
}

int RemovePortDevice(HCOMDB db, BOOL* restart, int number, HDEVINFO set, SP_DEVINFO_DATA* device) {
  // Only a port held by another program blocks the removal; one that cannot be opened for another
  // reason, such as a missing name, can still be removed.
  if (TryOpen(DevicePath(number), GENERIC_READ) == ERROR_ACCESS_DENIED) return kPortInUse;
  SP_REMOVEDEVICE_PARAMS remove{{sizeof(SP_CLASSINSTALL_HEADER), DIF_REMOVE}, DI_REMOVEDEVICE_GLOBAL, 0};
  if (!SetupDiSetClassInstallParamsA(set, device, &remove.ClassInstallHeader, sizeof remove) ||
      !SetupDiCallClassInstaller(DIF_REMOVE, set, device))
    return kRemoveFailed;
  SP_DEVINSTALL_PARAMS_A params{};
  params.cbSize = sizeof params;
  if (SetupDiGetDeviceInstallParamsA(set, device, &params) && (params.Flags & (DI_NEEDRESTART | DI_NEEDREBOOT)))
    *restart = TRUE;
  // A device without a readable number arrives here as 0, which has no entry in the database.
  if (db != HCOMDB_INVALID_HANDLE_VALUE && number >= 1 && number <= kMaxComNumber)
    ComDBReleasePort(db, static_cast<DWORD>(number));
  DefineDosDeviceA(DDD_REMOVE_DEFINITION, PortName(number).c_str(), nullptr);
  return kSuccess;
}

int RemoveVirtualPorts(HCOMDB db, BOOL* restart, int boardType, int number) {
  const std::string hardwareId = HardwareIdOf(boardType);
  int result = kRemoveFailed;  // nothing matched: nothing was removed
  int listed = ForEachPort([&](HDEVINFO set, SP_DEVINFO_DATA* device) {
    int port = GetDevicePortNumber(set, device);
    // The identifier keeps ports of other drivers out, and number 0 selects all ports of this
    // board type.
    if (FirstHardwareId(set, device) == hardwareId && (number == 0 || port == number))
      result = RemovePortDevice(db, restart, port, set, device);
    // Goes on after a match, since several devices can share the identifier.
    return true;
  });
  return listed != 0 ? kRemoveFailed : result;
}

bool RebuildComDatabase() {
  RegKey key;
  // KEY_WOW64_64KEY opens the 64-bit view of the registry even from a 32-bit process.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kComNameArbiterKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, key.out()) !=
      ERROR_SUCCESS)
    return false;
  // The bitmap of the ports present now: numbers held for absent ports go.
  std::array<BYTE, kMaxComNumber / 8> bits{};
  for (int n = 1; n <= kMaxComNumber; ++n) {
    DWORD e = TryOpen(DevicePath(n), GENERIC_READ);
    // One bit stands for one port, lowest bit first: COM10 has n - 1 = 9, so it is bit 1 of byte
    // 1. Only "file not found" leaves the bit clear; a port that is held or fails in another way
    // still counts as present.
    if (e != ERROR_FILE_NOT_FOUND) bits[(n - 1) / 8] = static_cast<BYTE>(bits[(n - 1) / 8] | 1u << ((n - 1) % 8));
  }
  // The new bitmap replaces the stored value as a whole, and only after all numbers have been
  // probed.
  return RegSetValueExA(key.get(), kComDbValue, 0, REG_BINARY, bits.data(), static_cast<DWORD>(bits.size())) ==
         ERROR_SUCCESS;
}

PortState ProbePort(int number) {
  if (number == 0) return kNoPortNumber;
  // Asks for reading and writing, so a free port is one that can be opened for both. The handle is
  // closed again at once, and the answer holds only for that moment.
  DWORD e = TryOpen(DevicePath(number), GENERIC_READ | GENERIC_WRITE, FILE_FLAG_OVERLAPPED);
  if (e == ERROR_SUCCESS) return kPortFree;
  // Every error other than access denied counts as absent, not just a missing name.
  return e == ERROR_ACCESS_DENIED ? kPortHeld : kPortAbsent;
}

}  // namespace portwarden
