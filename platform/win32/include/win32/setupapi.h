// Device-interface namespace: drivers register interfaces by class GUID under
// a device node; programs enumerate them with the SetupDi functions and open
// the interface path (plus a channel name) with CreateFileA.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
};

using DeviceNodeId = uint32_t;
DeviceNodeId RegisterDeviceNode(DeviceNodeInfo info);
void RemoveDeviceNode(DeviceNodeId node);  // removes its interfaces too
// Registers an interface of the node; returns its path
// ("\\?\sim#cl#0#{3ef5d95a-...}"). Interfaces enumerate in registration order.
std::string RegisterDeviceInterface(DeviceNodeId node, const GUID& classGuid,
                                    std::shared_ptr<DeviceInterfaceTarget> target);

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
inline constexpr DWORD SPDRP_LOCATION_INFORMATION = 0x0D;
// REG_SZ comes from the registry layer.

inline constexpr DWORD DIF_PROPERTYCHANGE = 0x12;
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

}  // namespace win32
