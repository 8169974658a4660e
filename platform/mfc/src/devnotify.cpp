// Device-change notices: a registration watches its interface class in the
// device-interface namespace and hands every change to the window's thread,
// where the window gets WM_DEVICECHANGE with the broadcast.
#include "mfc/devnotify.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "host.h"
#include "mfc/wnd.h"

namespace mfc {

namespace {

// Registering checks the filter, starts a watch and returns the Registration as an opaque handle,
// which unregistering takes back and frees. The watch callback and the queued notices share the
// live flag but hold no pointer to the Registration, so a notice may still be waiting after it is
// gone. A handle can be unregistered once, since that call deletes it.
struct Registration {
  win32::DeviceWatchId watch = 0;
  // Cleared on unregistering: notices already queued for the window are dropped.
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
};

// The size varies with the path: the fixed head up to dbcc_name, then the path and its terminating
// zero. With a head of 28 bytes, a path of 20 characters gives 49.
std::vector<char> Broadcast(const GUID& classGuid, const std::string& path) {
  std::vector<char> bytes(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + path.size() + 1);
  DEV_BROADCAST_DEVICEINTERFACE_A head{};
  head.dbcc_size = static_cast<DWORD>(bytes.size());
  head.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  head.dbcc_classguid = classGuid;
  std::memcpy(bytes.data(), &head, offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name));
  std::memcpy(bytes.data() + offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name), path.c_str(),
              path.size() + 1);
  return bytes;
}
}  // namespace

HDEVNOTIFY RegisterDeviceNotification(HWND recipient, const void* filter, DWORD flags) {
  const auto* f = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(filter);
  if (!IsLiveWindow(recipient) || !f || flags != DEVICE_NOTIFY_WINDOW_HANDLE ||
      f->dbcc_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) ||
      f->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* r = new Registration;
  r->watch = win32::WatchDeviceInterfaces(
      f->dbcc_classguid, [h = recipient, live = r->live](win32::DeviceInterfaceChange change,
                                                         const GUID& classGuid, const std::string& path) {
        const WPARAM event = change == win32::DeviceInterfaceChange::Arrival ? DBT_DEVICEARRIVAL
                                                                             : DBT_DEVICEREMOVECOMPLETE;
        // The closure owns the bytes, so the pointer in LPARAM holds until SendMessage returns and
        // no longer.
        PostToOwner(h, [h, live, event, bytes = Broadcast(classGuid, path)]() mutable {
          if (*live && IsLiveWindow(h) && h->wnd)
            h->wnd->SendMessage(WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(bytes.data()));
        });
      });
  return r;
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
  if (!handle) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::unique_ptr<Registration> r(static_cast<Registration*>(handle));
  *r->live = false;
  // The flag is cleared before the watch ends, so a change that arrives in between is dropped as
  // well.
  win32::UnwatchDeviceInterfaces(r->watch);
  return TRUE;
}

}  // namespace mfc
