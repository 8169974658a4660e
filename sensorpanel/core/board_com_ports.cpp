/*
 * Counts the boards present through SetupAPI device interfaces and turns the COM numbers recorded
 * for them into port names. BoardComPorts ties this together: it gathers numbers from the caller
 * or the registry, PCIe before USB3, and then drops the unusable ones. A failed lookup counts as
 * 0, so it shortens the list and raises no error.
 */
#include "board_com_ports.h"

#include <cstdio>

#include "win32/registry.h"

using namespace win32;

namespace sensorpanel {
namespace {

DWORD CountInterfaces(const GUID& interfaceClass) {
  HDEVINFO set = SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == nullptr || set == INVALID_HANDLE_VALUE_DEVINFO) return 0;
  SP_DEVICE_INTERFACE_DATA data{sizeof data};
  // The enumeration fails at the first index past the end, so n stops at the count: with two
  // interfaces, 0 and 1 succeed and 2 ends the loop.
  DWORD n = 0;
  while (SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, n, &data)) ++n;
  SetupDiDestroyDeviceInfoList(set);
  return n;
}

DWORD ComUserNumber(const char* keyFormat, int board) {
  char key[96];
  std::snprintf(key, sizeof key, keyFormat, board);
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_64KEY, &h) != ERROR_SUCCESS) return 0;
  DWORD value = 0, type = 0, size = sizeof value;
  // A value longer than four bytes fails the query and another type fails the REG_DWORD test; both
  // end as 0.
  const bool ok = RegQueryValueExA(h, "ComUserNumber", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                      ERROR_SUCCESS &&
                  type == REG_DWORD;
  RegCloseKey(h);
  return ok ? value : 0;
}

}  // namespace

DWORD CountPcieBoards() {
  const DWORD n = CountInterfaces(kPcieBoardClass);
  return n > 0 ? n : CountInterfaces(kPcieBoardFallbackClass);
}

DWORD CountUsb3Boards() { return CountInterfaces(kUsb3BoardClass); }

DWORD GetPcieBoardComNumber(int board) { return ComUserNumber("SOFTWARE\\MOLB\\Grabstudio\\PCIE%d", board); }

DWORD GetUsb3BoardComNumber(int board) { return ComUserNumber("SOFTWARE\\MOLB\\Grabstudio\\USB30%d", board); }

std::vector<std::string> BoardComPorts(const std::vector<int>& channelComNumbers) {
  std::vector<int> numbers;
  // Tests the main class alone: CountPcieBoards would also count fallback boards, whose numbers
  // have to come from the registry.
  if (CountInterfaces(kPcieBoardClass) > 0) {
    numbers = channelComNumbers;
  } else {
    for (DWORD i = 0, n = CountPcieBoards(); i < n; ++i)
      numbers.push_back(static_cast<int>(GetPcieBoardComNumber(static_cast<int>(i))));
  }
  for (DWORD i = 0, n = CountUsb3Boards(); i < n; ++i)
    numbers.push_back(static_cast<int>(GetUsb3BoardComNumber(static_cast<int>(i))));
  std::vector<std::string> ports;
  for (int number : numbers)
    if (number > 0) ports.push_back("COM" + std::to_string(number));
  return ports;
}

}  // namespace sensorpanel
