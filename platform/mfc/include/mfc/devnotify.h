// Device-change notices for windows: a window registered for a class of
// device interfaces gets WM_DEVICECHANGE (sent in its own thread) whenever an
// interface of that class arrives or leaves, with the class and the
// interface's name in a DEV_BROADCAST_DEVICEINTERFACE.
#pragma once

#include <win32/setupapi.h>

#include "mfc/types.h"

namespace mfc {

// WM_DEVICECHANGE's wParam, and the broadcast's device type.
inline constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x5;
// RegisterDeviceNotification's flags: the recipient is a window.
inline constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x0;

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};

// The filter of a registration and WM_DEVICECHANGE's lParam: dbcc_name holds
// the interface path, zero-terminated, and dbcc_size counts it.
struct DEV_BROADCAST_DEVICEINTERFACE_A {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  char dbcc_name[1];
};
using DEV_BROADCAST_DEVICEINTERFACE = DEV_BROADCAST_DEVICEINTERFACE_A;

using HDEVNOTIFY = void*;

// Registers the window for the interface class of the filter (a
// DEV_BROADCAST_DEVICEINTERFACE of device type DBT_DEVTYP_DEVICEINTERFACE).
// Null, with ERROR_INVALID_PARAMETER, for another filter or recipient.
HDEVNOTIFY RegisterDeviceNotification(HWND recipient, const void* filter, DWORD flags);
// Ends the registration: no notice of it reaches the window afterwards, not
// even one already on its way.
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);

}  // namespace mfc
