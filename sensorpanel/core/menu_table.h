// The main dialog's menu bars: which one a camera type gets in a language,
// their layout, and when each entry is enabled and checked.
#pragma once

#include <string>
#include <vector>

namespace sensorpanel {

enum MenuCommand : unsigned {
  ID_EXIT = 32771, ID_ABOUT = 32772, ID_CAMERA_SCAN = 32774, ID_READ_CURRENT = 32792, ID_CONTROL_TERMINAL = 32795,
  ID_LOAD_FROM_FILE = 32822, ID_SAVE_TO_FILE = 32823, ID_CHINESE = 32829, ID_ENGLISH = 32830, ID_ENCRYPTED = 32902,
};

// Load and save command of user set n (0 the factory set: no save command).
unsigned LoadSetCommand(int n);
unsigned SaveSetCommand(int n);
// The user set a command loads or saves, or -1.
int UserSetOfCommand(unsigned id, bool* isSave);

unsigned MenuIdForType(int cameraType, int sensorMode, int language);

struct MenuNode {
  std::string text;  // empty: a separator
  unsigned id = 0;
  std::vector<MenuNode> items;  // a non-empty list makes a sub-menu
};
// The menu bar of a menu id (135, 149, 152 to 159); empty for another id.
std::vector<MenuNode> MenuLayout(unsigned menuId);

struct MenuContext {
  bool terminalOpen = false;
  bool portOpen = false;
  int cameraType = 0;
  int language = 1;
  int currentUserSet = 0;
  bool settingsLocked = false;
  bool firmwareReady[3] = {};  // FPGA, MCU, XML: a download completed
};
struct EntryState {
  bool enabled = true;
  bool checked = false;
};
EntryState MenuEntryState(unsigned id, const MenuContext& context);

}  // namespace sensorpanel
