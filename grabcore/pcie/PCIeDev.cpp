/*
 * Opens a driver channel for overlapped control requests, lists the present interfaces of a device
 * class as boards, and restarts the device behind one of them. Open and Close switch the handle
 * under the lock; IoControl submits requests on it, and WaitForRequest blocks until a pending one
 * has finished. EnumerateDevices records the member index of each board, and RestartDevice uses
 * such an index to find the device again in a freshly built device set.
 */
#include "PCIeDev.h"

#include "win32/setupapi.h"

namespace zun_util {
using namespace win32;

PCIeDev::~PCIeDev() {
  if (handle_ != invalid_) Close();
}

int PCIeDev::Open(const std::string& path) {
  std::lock_guard g(lock_);
  if (handle_ != invalid_) return 2;
  // The overlapped flag lets a request stay pending after DeviceIoControl returns; IoControl and
  // WaitForRequest build on that.
  HANDLE h = CreateFileA(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (h == invalid_) return 1;
  handle_ = h;
  path_ = path;
  return 0;
}

int PCIeDev::Close() {
  std::lock_guard g(lock_);
  // If CloseHandle fails, the handle is kept, so the channel still counts as open and Open goes on
  // returning 2.
  if (handle_ == invalid_ || !CloseHandle(handle_)) return 1;
  handle_ = invalid_;
  return 0;
}

int PCIeDev::IoControl(uint32_t code, void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                       OVERLAPPED* overlapped) {
  DWORD returned = 0;
  if (DeviceIoControl(handle_, code, input, inputSize, output, outputSize, &returned, overlapped)) return 0;
  // A pending request is acceptable only with an OVERLAPPED, through which its completion can be
  // collected later.
  if (GetLastError() != ERROR_IO_PENDING || !overlapped) return 1;
  // FALSE makes this a probe that does not block: a request still running yields
  // ERROR_IO_INCOMPLETE, which is reported as success with the last error cleared.
  GetOverlappedResult(handle_, overlapped, &returned, FALSE);
  DWORD e = GetLastError();
  if (e == ERROR_IO_INCOMPLETE || e == 0) {
    SetLastError(0);
    return 0;
  }
  return 1;
}

// TRUE blocks until completion, so the OVERLAPPED and the request's buffers must stay alive until
// this returns.
bool PCIeDev::WaitForRequest(OVERLAPPED* overlapped, DWORD* transferred) {
  return GetOverlappedResult(handle_, overlapped, transferred, TRUE);
}

namespace {
// A registry property in the two steps of the platform: size query, read.
bool ReadProperty(HDEVINFO set, SP_DEVINFO_DATA* info, DWORD property, std::string* out) {
  DWORD need = 0;
  // The size query passes no buffer, so the expected outcome is a failure with
  // ERROR_INSUFFICIENT_BUFFER and the size in `need`; anything else means there is no readable
  // property.
  if (SetupDiGetDeviceRegistryPropertyA(set, info, property, nullptr, nullptr, 0, &need) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  std::vector<BYTE> buffer(need);
  if (!SetupDiGetDeviceRegistryPropertyA(set, info, property, nullptr, buffer.data(), need, &need)) return false;
  // Assigning from a char pointer stops at the first zero, which keeps the terminator counted in
  // `need` out of the string.
  out->assign(reinterpret_cast<const char*>(buffer.data()));
  return true;
}

// The device element behind interface `member` of the class.
bool DeviceOfInterface(HDEVINFO set, const GUID& guid, DWORD member, SP_DEVINFO_DATA* info) {
  SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
  DWORD need = 0;
  if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, member, &data) ||
      SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return false;
  std::vector<uint8_t> buffer(need);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
  // SetupAPI expects the size of the fixed structure here, not that of the whole buffer with the
  // path behind it.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  return SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, &need, info);
}
}  // namespace

int PCIeDev::EnumerateDevices(std::vector<BoardEntry>& boards, const std::string& classGuid) {
  boards.clear();
  auto guid = ParseGuid(classGuid);
  if (!guid) return 1;
  HDEVINFO set = SetupDiGetClassDevsA(&*guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  // Failing to get a device set gives an empty list and 0, whereas a malformed GUID gives 1.
  if (set == INVALID_HANDLE_VALUE_DEVINFO) return 0;
  bool complete = true;
  SP_DEVICE_INTERFACE_DATA data{sizeof data, {}, 0, 0};
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &*guid, i, &data); ++i) {
    DWORD need = 0;
    SP_DEVINFO_DATA info{sizeof info, {}, 0, 0};
    if (SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      complete = false;
      // Leaving by break rather than return still reaches the release of the device set below.
      break;
    }
    std::vector<uint8_t> buffer(need);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, &need, &info)) {
      complete = false;
      break;
    }
    std::string description, location;
    if (!ReadProperty(set, &info, SPDRP_DEVICEDESC, &description)) {
      complete = false;
      break;
    }
    // A missing location only skips the interface, while a missing description ends the
    // enumeration. The entry keeps `i`, not its list position: if member 1 of 0 to 2 has no
    // location, the list holds members 0 and 2.
    if (ReadProperty(set, &info, SPDRP_LOCATION_INFORMATION, &location))
      boards.push_back({description + "(" + location + ")", detail->DevicePath, i});
  }
  SetupDiDestroyDeviceInfoList(set);
  return complete ? 0 : 1;
}

int RestartDevice(const std::string& classGuid, uint32_t member, bool* needReboot, RestartStep* failedStep,
                  uint32_t* error) {
  auto fail = [&](RestartStep step) {
    if (failedStep) *failedStep = step;
    if (error) *error = GetLastError();
    return 3;
  };
  if (failedStep) *failedStep = RestartStep::none;
  auto guid = ParseGuid(classGuid);
  HDEVINFO set = guid ? SetupDiGetClassDevsA(&*guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)
                      : INVALID_HANDLE_VALUE_DEVINFO;
  if (set == INVALID_HANDLE_VALUE_DEVINFO) return fail(RestartStep::deviceClass);
  // Frees the set on every later return. It runs after fail() has stored the last error, so the
  // cleanup cannot overwrite that value.
  struct SetCloser {
    HDEVINFO set;
    ~SetCloser() { SetupDiDestroyDeviceInfoList(set); }
  } closer{set};
  SP_DEVINFO_DATA info{sizeof info, {}, 0, 0};
  if (!DeviceOfInterface(set, *guid, member, &info)) return fail(RestartStep::deviceInfo);
  // The parameters must be attached to the device before the class installer is called, because
  // the installer reads them from the set. Profile 0 means the current hardware profile.
  SP_PROPCHANGE_PARAMS params{{sizeof(SP_CLASSINSTALL_HEADER), DIF_PROPERTYCHANGE}, DICS_PROPCHANGE,
                              DICS_FLAG_CONFIGSPECIFIC, 0};
  if (!SetupDiSetClassInstallParamsA(set, &info, &params.ClassInstallHeader, sizeof params))
    return fail(RestartStep::installParams);
  if (!SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, set, &info)) return fail(RestartStep::propertyChange);
  SP_DEVINSTALL_PARAMS_A install{};
  install.cbSize = sizeof install;
  SetupDiGetDeviceInstallParamsA(set, &info, &install);
  *needReboot = (install.Flags & (DI_NEEDRESTART | DI_NEEDREBOOT)) != 0;
  return 0;
}

}  // namespace zun_util
