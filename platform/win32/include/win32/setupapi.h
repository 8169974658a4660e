// Device-interface namespace: drivers register interfaces by class GUID under
// a device node; programs enumerate them with the SetupDi functions and open
// the interface path (plus a channel name) with CreateFileA.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/file.h"
#include "win32/registry.h"

namespace win32 {

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
static_assert(sizeof(GUID) == 16);

// "{3EF5D95A-84C1-46A4-9C27-ECAA10F167F9}" (upper-case hex) and back; the
// parser accepts either case, with or without the braces.
std::string FormatGuid(const GUID& guid);
std::optional<GUID> ParseGuid(std::string_view text);

// ---------------------------------------------------------------------------
// The driver side: device nodes and their interfaces.

// What opens a device interface: the kernel layer implements it for devices.
class DeviceInterfaceTarget {
 public:
  virtual ~DeviceInterfaceTarget() = default;
  // referenceString is the part of the path after the interface path ("" or
  // "\cl_stream_port_0"); the request carries access, share and flags.
  virtual OpenResult OpenInterface(std::string_view referenceString, const OpenRequest& request) = 0;
};

struct DeviceNodeInfo {
  std::string description;          // SPDRP_DEVICEDESC
  std::string location;             // SPDRP_LOCATION_INFORMATION ("" = not present)
  std::string instanceId;           // e.g. "SIM\CL\0"
  // Stops and starts the device again (property change). Answers true when
  // the device could not be restarted now and needs a reboot.
  std::function<bool()> restart;
  // Plug-and-play devices (root-enumerated ones): their setup class, hardware
  // identifiers, the driver service that serves them and their friendly name.
  GUID classGuid{};
  std::string className{};
  std::vector<std::string> hardwareIds{};
  std::string service{};
  std::string friendlyName{};
};

using DeviceNodeId = uint32_t;
DeviceNodeId RegisterDeviceNode(DeviceNodeInfo info);
void RemoveDeviceNode(DeviceNodeId node);  // removes its interfaces too
// Registers an interface of the node; returns its path
// ("\\?\sim#cl#0#{3ef5d95a-...}"). Interfaces enumerate in registration order.
std::string RegisterDeviceInterface(DeviceNodeId node, const GUID& classGuid,
                                    std::shared_ptr<DeviceInterfaceTarget> target);

// Watching a class of device interfaces: the listener hears every interface
// of the class that is registered (arrival) or goes with its node (removal),
// with the class and the interface path, on the thread that made the change,
// after it. A listener must not watch or unwatch; once UnwatchDeviceInterfaces
// returns, its listener runs no more.
enum class DeviceInterfaceChange { Arrival, Removal };
using DeviceInterfaceListener =
    std::function<void(DeviceInterfaceChange change, const GUID& classGuid, const std::string& path)>;
using DeviceWatchId = uint32_t;
DeviceWatchId WatchDeviceInterfaces(const GUID& classGuid, DeviceInterfaceListener listener);
void UnwatchDeviceInterfaces(DeviceWatchId watch);

// The registry key of a device instance below HKLM
// ("SYSTEM\CurrentControlSet\Enum\ROOT\PORTS\0000") and its hardware key, the
// "Device Parameters" below it, where a COM port keeps "PortName".
std::string DeviceInstanceKey(std::string_view instanceId);
std::string DeviceHardwareKey(std::string_view instanceId);

// A driver service: brings up the device whose hardware key (below HKLM) is
// given and answers the routine that stops it again, or null when the device
// does not start. Driver installation starts the service an INF names.
using DriverServiceStart = std::function<std::function<void()>(const std::string& hardwareKey)>;
void RegisterDriverService(const std::string& name, DriverServiceStart start);
// A root-enumerated device installed earlier, as it appears at boot: writes
// its instance key (hardware identifiers, class, service, names), registers
// the node and starts its service. The hardware key's values are the
// caller's. Answers 0 when the service is unknown or the device fails.
DeviceNodeId StartRootDevice(DeviceNodeInfo info);

// Setup classes by name ("Ports" and the classes of registered nodes).
inline constexpr GUID GUID_DEVCLASS_PORTS = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// ---------------------------------------------------------------------------
// The program side, shaped as the SetupDi functions.

using HDEVINFO = void*;
inline HDEVINFO const INVALID_HANDLE_VALUE_DEVINFO = INVALID_HANDLE_VALUE;

inline constexpr DWORD DIGCF_DEFAULT = 0x01;
inline constexpr DWORD DIGCF_PRESENT = 0x02;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x04;
inline constexpr DWORD DIGCF_PROFILE = 0x08;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;

inline constexpr DWORD SPDRP_DEVICEDESC = 0x00;
inline constexpr DWORD SPDRP_HARDWAREID = 0x01;
inline constexpr DWORD SPDRP_SERVICE = 0x04;
inline constexpr DWORD SPDRP_CLASS = 0x07;
inline constexpr DWORD SPDRP_FRIENDLYNAME = 0x0C;
inline constexpr DWORD SPDRP_LOCATION_INFORMATION = 0x0D;
// REG_SZ comes from the registry layer.

inline constexpr DWORD DIF_REMOVE = 0x05;
inline constexpr DWORD DIF_PROPERTYCHANGE = 0x12;
inline constexpr DWORD DIF_REGISTERDEVICE = 0x19;
inline constexpr DWORD DI_REMOVEDEVICE_GLOBAL = 1;
inline constexpr DWORD DI_REMOVEDEVICE_CONFIGSPECIFIC = 2;
inline constexpr DWORD DICD_GENERATE_ID = 0x1;
inline constexpr DWORD DIREG_DEV = 1;
inline constexpr DWORD DIREG_DRV = 2;
inline constexpr DWORD DI_PROPERTIES_CHANGE = 0x4000;
inline constexpr DWORD MAX_CLASS_NAME_LEN = 32;
// Device-installation errors.
inline constexpr DWORD ERROR_INVALID_CLASS = 0xE0000209;
inline constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
inline constexpr DWORD ERROR_DI_DO_DEFAULT = 0xE000020E;
inline constexpr DWORD ERROR_DEVINST_ALREADY_EXISTS = 0xE0000207;
inline constexpr DWORD ERROR_NO_DRIVER_SELECTED = 0xE0000203;
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr DWORD DICS_ENABLE = 1;
inline constexpr DWORD DICS_DISABLE = 2;
inline constexpr DWORD DICS_PROPCHANGE = 3;
inline constexpr DWORD DICS_FLAG_GLOBAL = 1;
inline constexpr DWORD DICS_FLAG_CONFIGSPECIFIC = 2;
inline constexpr DWORD DI_NEEDRESTART = 0x80;
inline constexpr DWORD DI_NEEDREBOOT = 0x100;

struct SP_DEVINFO_DATA {
  DWORD cbSize = 0;
  GUID ClassGuid{};
  DWORD DevInst = 0;
  uintptr_t Reserved = 0;
};

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize = 0;
  GUID InterfaceClassGuid{};
  DWORD Flags = 0;
  uintptr_t Reserved = 0;
};

struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
  DWORD cbSize;  // set to sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)
  char DevicePath[1];
};

struct SP_CLASSINSTALL_HEADER {
  DWORD cbSize;
  DWORD InstallFunction;
};

struct SP_PROPCHANGE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD StateChange;
  DWORD Scope;
  DWORD HwProfile;
};

struct SP_REMOVEDEVICE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD Scope;
  DWORD HwProfile;
};

struct SP_DEVINSTALL_PARAMS_A {
  DWORD cbSize;
  DWORD Flags;
  DWORD FlagsEx;
  void* hwndParent;
  void* InstallMsgHandler;
  void* InstallMsgHandlerContext;
  void* FileQueue;
  uintptr_t ClassInstallReserved;
  DWORD Reserved;
  char DriverPath[260];
};

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, void* hwndParent,
                              DWORD flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD memberIndex, SP_DEVINFO_DATA* data);
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* devInfo, const GUID* classGuid,
                                 DWORD memberIndex, SP_DEVICE_INTERFACE_DATA* data);
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize,
                                      DWORD* requiredSize, SP_DEVINFO_DATA* devInfo);
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* devInfo, DWORD property,
                                       DWORD* propertyRegDataType, BYTE* buffer,
                                       DWORD bufferSize, DWORD* requiredSize);
BOOL SetupDiSetClassInstallParamsA(HDEVINFO set, SP_DEVINFO_DATA* devInfo,
                                   const SP_CLASSINSTALL_HEADER* params, DWORD size);
BOOL SetupDiCallClassInstaller(DWORD installFunction, HDEVINFO set, SP_DEVINFO_DATA* devInfo);
BOOL SetupDiGetDeviceInstallParamsA(HDEVINFO set, SP_DEVINFO_DATA* devInfo,
                                    SP_DEVINSTALL_PARAMS_A* params);
// Keeps Flags (DI_PROPERTIES_CHANGE and the restart flags) of the element.
BOOL SetupDiSetDeviceInstallParamsA(HDEVINFO set, SP_DEVINFO_DATA* devInfo,
                                    const SP_DEVINSTALL_PARAMS_A* params);

// Device installation. Without DIGCF_DEVICEINTERFACE, SetupDiGetClassDevsA
// also takes the registered nodes of that setup class.
HDEVINFO SetupDiCreateDeviceInfoList(const GUID* classGuid, void* hwndParent);
// A new element, registered as a device by DIF_REGISTERDEVICE. With
// DICD_GENERATE_ID, deviceName is the class name and the instance becomes
// "ROOT\<CLASS>\nnnn"; else deviceName is the whole instance identifier.
BOOL SetupDiCreateDeviceInfoA(HDEVINFO set, const char* deviceName, const GUID* classGuid,
                              const char* description, void* hwndParent, DWORD flags,
                              SP_DEVINFO_DATA* data);
// SPDRP_HARDWAREID (REG_MULTI_SZ), SPDRP_DEVICEDESC and SPDRP_FRIENDLYNAME.
BOOL SetupDiSetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* devInfo, DWORD property,
                                       const BYTE* buffer, DWORD size);
// DIREG_DEV opens the hardware key of a registered device.
HKEY SetupDiOpenDevRegKey(HDEVINFO set, SP_DEVINFO_DATA* devInfo, DWORD scope, DWORD profile,
                          DWORD keyType, REGSAM access);
BOOL SetupDiClassGuidsFromNameA(const char* className, GUID* list, DWORD listSize,
                                DWORD* requiredSize);
// The class of an INF file: "Class" and "ClassGuid" of its [Version] section.
BOOL SetupDiGetINFClassA(const char* infName, GUID* classGuid, char* className,
                         DWORD classNameSize, DWORD* requiredSize);
// Installs the driver of the INF on every registered device that has the
// hardware identifier: the INF's model for it names the description and the
// service, the class installer gives a "Ports" device a COM number of the
// COM-port database ("PortName" and the friendly name), and the service
// starts the devices it does not serve yet (with INSTALLFLAG_FORCE, restarts
// every one). *rebootRequired becomes TRUE when a device needs a reboot; it
// is not cleared.
inline constexpr DWORD INSTALLFLAG_FORCE = 0x1;
BOOL UpdateDriverForPlugAndPlayDevicesA(void* hwndParent, const char* hardwareId,
                                        const char* fullInfPath, DWORD installFlags,
                                        BOOL* rebootRequired);

}  // namespace win32
