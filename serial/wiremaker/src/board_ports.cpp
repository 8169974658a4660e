/*
 * Turns the present board interfaces into a list of serial ports. EnumerateBoardPorts first has
 * CountBoardChannels total the channels, then looks up a COM number in the registry for each
 * channel index. The count starts from the interfaces SetupAPI lists and grows by one for each
 * board asked that reports two-channel firmware through its control device. Failures are not
 * reported to the caller: they show up as fewer channels or ports.
 */
#include "board_ports.h"

#include <optional>

#include "drivers/tarsel_abi.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

using namespace win32;

namespace wiremaker {
namespace {

// The present interfaces of the board driver, released with the object.
class InterfaceSet {
 public:
  InterfaceSet()
      : set_(SetupDiGetClassDevsA(&drivers::GUID_DEVINTERFACE_ZUNTARSEL, nullptr, nullptr,
                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
  ~InterfaceSet() {
    if (Valid()) SetupDiDestroyDeviceInfoList(set_);
  }
  // A copy would destroy the same device list a second time.
  InterfaceSet(const InterfaceSet&) = delete;
  InterfaceSet& operator=(const InterfaceSet&) = delete;

  // SetupDiGetClassDevs signals failure with the invalid handle value, not with null.
  bool Valid() const { return set_ != nullptr && set_ != INVALID_HANDLE_VALUE_DEVINFO; }

  uint32_t Count() const {
    SP_DEVICE_INTERFACE_DATA data{sizeof data};
    uint32_t n = 0;
    // n is both index and tally: with two interfaces, indexes 0 and 1 succeed, 2 fails, and 2 is
    // returned.
    while (SetupDiEnumDeviceInterfaces(set_, nullptr, &drivers::GUID_DEVINTERFACE_ZUNTARSEL, n,
                                       &data))
      ++n;
    return n;
  }

  // Device path of interface `member` and its device element.
  std::optional<std::string> Path(uint32_t member, SP_DEVINFO_DATA* element = nullptr) const {
    SP_DEVICE_INTERFACE_DATA data{sizeof data};
    if (!SetupDiEnumDeviceInterfaces(set_, nullptr, &drivers::GUID_DEVINTERFACE_ZUNTARSEL, member,
                                     &data))
      return std::nullopt;
    DWORD required = 0;
    // This call only asks for the size; it is expected to fail for lack of a buffer, so required
    // is checked instead of the result.
    SetupDiGetDeviceInterfaceDetailA(set_, &data, nullptr, 0, &required, nullptr);
    if (required == 0) return std::nullopt;
    std::vector<char> storage(required + sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    // cbSize must be the size of the fixed structure, not of the allocation, or the call is
    // refused.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    SP_DEVINFO_DATA info{sizeof info};
    if (!SetupDiGetDeviceInterfaceDetailA(set_, &data, detail, required, nullptr, &info))
      return std::nullopt;
    if (element) *element = info;
    return std::string(detail->DevicePath);
  }

  // Asks for the size first, then reads the data and discards it; an empty property counts as
  // absent.
  bool HasProperty(SP_DEVINFO_DATA* element, DWORD property) const {
    DWORD required = 0;
    SetupDiGetDeviceRegistryPropertyA(set_, element, property, nullptr, nullptr, 0, &required);
    if (required == 0) return false;
    std::vector<BYTE> buffer(required);
    return SetupDiGetDeviceRegistryPropertyA(set_, element, property, nullptr, buffer.data(),
                                             required, nullptr) != FALSE;
  }

 private:
  HDEVINFO set_;
};

// Whether the board behind the interface path runs two-channel firmware; a
// failed open or request counts as one channel.
bool RunsTwoChannels(const std::string& path) {
  HANDLE control = CreateFileA((path + drivers::ZUN_CL_CONTROL_MANAGER).c_str(),
                               GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (control == INVALID_HANDLE_VALUE) return false;
  uint32_t in = 0, type = 0;
  DWORD returned = 0;
  BOOL ok = DeviceIoControl(control, drivers::IOCTL_ZUNTARSEL_FIRMWARE_TYPE, &in, sizeof in,
                            &type, sizeof type, &returned, nullptr);
  CloseHandle(control);
  return ok && type == 1;
}

// Reads the 64-bit registry view even from a 32-bit process. A missing key, a missing value or a
// type other than REG_DWORD gives nullopt.
std::optional<DWORD> ComUserNumber(uint32_t channel) {
  const std::string record = "SOFTWARE\\MOLB\\Grabstudio\\PCIE" + std::to_string(channel);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, record.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  DWORD value = 0, type = 0, size = sizeof value;
  LSTATUS e = RegQueryValueExA(key, "ComUserNumber", nullptr, &type,
                               reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (e != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}

}  // namespace

uint32_t CountBoardChannels() {
  InterfaceSet set;
  if (!set.Valid()) return 0;
  const uint32_t interfaces = set.Count();
  // Every interface has one channel up front, so types 0 and 1 give 2 + 1 = 3.
  uint32_t count = interfaces;
  // k counts the interfaces with location information and names the board
  // that is asked, as the board library numbers its boards.
  uint32_t k = 0;
  for (uint32_t member = 0; member < interfaces; ++member) {
    SP_DEVINFO_DATA element{sizeof element};
    // Stops the search for second channels; the interfaces not reached keep the one already
    // counted.
    if (!set.Path(member, &element) || !set.HasProperty(&element, SPDRP_DEVICEDESC)) break;
    if (!set.HasProperty(&element, SPDRP_LOCATION_INFORMATION)) continue;
    auto asked = set.Path(k);
    if (asked && RunsTwoChannels(*asked)) ++count;
    ++k;
  }
  return count;
}

std::vector<BoardPort> EnumerateBoardPorts() {
  std::vector<BoardPort> ports;
  const uint32_t channels = CountBoardChannels();
  for (uint32_t i = 0; i < channels; ++i) {
    auto com = ComUserNumber(i);
    // Skipped channels leave no gap: with a record only for channel 1, its port gets index 0.
    if (!com) continue;
    // The range is not checked here: 300 becomes "Port300", and clSerialInit refuses it on
    // opening.
    const auto number = static_cast<int32_t>(*com);
    ports.push_back({number, kManufacturerName, "Port" + std::to_string(number)});
  }
  return ports;
}

}  // namespace wiremaker
