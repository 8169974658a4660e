// The board rows of the camera scan: PCIe boards through their driver's
// interface class or, without any, the older driver's class, and USB3
// boards, each numbered by the frame-grabber tool's registry record.
#include "board_com_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/registry.h"

namespace {

using namespace win32;

// {3EF5D95A-84C1-46A4-9C27-ECAA10F167F9}, {29D2A384-2E47-49B5-AEBF-6962C22BD7C2}
// and {AE18AA60-7F6A-11D4-97DD-00010229B959}, as the boards' drivers register them.
const GUID kPcie = *ParseGuid("{3EF5D95A-84C1-46A4-9C27-ECAA10F167F9}");
const GUID kOlderPcie = *ParseGuid("{29D2A384-2E47-49B5-AEBF-6962C22BD7C2}");
const GUID kUsb3 = *ParseGuid("{AE18AA60-7F6A-11D4-97DD-00010229B959}");

// Device nodes with one interface each, removed again at the end.
struct Boards {
  explicit Boards(const std::vector<GUID>& classes) {
    for (const GUID& c : classes) {
      DeviceNodeInfo info;
      info.description = "board";
      info.location = "PCI bus 9";
      info.instanceId = "SIM\\BOARD\\" + std::to_string(nodes.size());
      nodes.push_back(RegisterDeviceNode(info));
      RegisterDeviceInterface(nodes.back(), c, nullptr);
    }
  }
  ~Boards() {
    for (DeviceNodeId n : nodes) RemoveDeviceNode(n);
  }
  std::vector<DeviceNodeId> nodes;
};

void SetComNumber(const std::string& board, DWORD number) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\MOLB\\Grabstudio\\" + board).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "ComUserNumber", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);
}

TEST(BoardComPorts, PcieAndUsb3BoardsGiveTheFirstRows) {
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio");
  SetComNumber("PCIE0", 7);
  SetComNumber("PCIE1", 0);  // no port
  SetComNumber("USB300", 12);
  SetComNumber("USB301", 13);
  struct Case {
    const char* name;
    std::vector<GUID> boards;
    std::vector<int> channels;  // what the boards' serial library walked
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"no boards", {}, {}, {}},
      {"the PCIe class: its channels, the older class's record unused", {kPcie, kOlderPcie}, {3, 0, 5},
       {"COM3", "COM5"}},
      {"only the older PCIe class: its records", {kOlderPcie, kOlderPcie}, {}, {"COM7"}},
      {"USB3 boards after the PCIe ones", {kUsb3, kOlderPcie, kUsb3}, {}, {"COM7", "COM12", "COM13"}},
      {"a USB3 board without a record", {kUsb3, kUsb3, kUsb3}, {}, {"COM12", "COM13"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boards boards(c.boards);
    EXPECT_EQ(sensorpanel::BoardComPorts(c.channels), c.rows);
  }
  Boards two({kUsb3, kUsb3});
  EXPECT_EQ(sensorpanel::CountUsb3Boards(), 2u);
  EXPECT_EQ(sensorpanel::GetUsb3BoardComNumber(1), 13u);
  EXPECT_EQ(sensorpanel::GetUsb3BoardComNumber(2), 0u);
}

}  // namespace
