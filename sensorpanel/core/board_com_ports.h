// The COM ports of the frame-grabber boards, which the camera scan lists
// before the machine's other ports: PCIe boards by their driver's interface
// class (or, without any, by the older driver's class) and USB3 boards by
// theirs, each board's number from the frame-grabber tool's registry record.
#pragma once

#include <string>
#include <vector>

#include "drivers/tarsel_abi.h"
#include "win32/setupapi.h"

namespace sensorpanel {

inline constexpr const win32::GUID& kPcieBoardClass = drivers::GUID_DEVINTERFACE_ZUNTARSEL;
inline constexpr win32::GUID kPcieBoardFallbackClass = {
    0x29D2A384, 0x2E47, 0x49B5, {0xAE, 0xBF, 0x69, 0x62, 0xC2, 0x2B, 0xD7, 0xC2}};
inline constexpr win32::GUID kUsb3BoardClass = {0xAE18AA60, 0x7F6A, 0x11D4, {0x97, 0xDD, 0x00, 0x01, 0x02, 0x29, 0xB9, 0x59}};

// Present interfaces of the PCIe class, or of the fallback class when there are none.
win32::DWORD CountPcieBoards();
win32::DWORD CountUsb3Boards();
// "ComUserNumber" of HKLM\SOFTWARE\MOLB\Grabstudio\PCIE<board> / USB30<board>
// (the 64-bit view); 0 when missing.
win32::DWORD GetPcieBoardComNumber(int board);
win32::DWORD GetUsb3BoardComNumber(int board);

// The board rows of the scan: the ports of the PCIe boards' channels
// (channelComNumbers, as the boards' serial library walks them) while the
// PCIe class is present, else one per board of the fallback class; then one
// per USB3 board. Numbers of 0 or below give no row.
std::vector<std::string> BoardComPorts(const std::vector<int>& channelComNumbers);

}  // namespace sensorpanel
