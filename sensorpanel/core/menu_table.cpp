/*
 * Builds the main dialog's menu bars as data and decides how an entry looks at a given moment.
 * MenuIdForType picks a row of kKinds from the camera type and language, MenuLayout turns a menu
 * id into a tree of nodes, and MenuEntryState works out enabled and checked for one command id
 * from a MenuContext. The functions keep no state between calls; what ties them together is the
 * command ids, on which layout and state rules must agree.
 */
#include "menu_table.h"

#include <iterator>

namespace sensorpanel {
namespace {

// The index is the user set number, in this table and in kSaveIds, so a set's two commands must
// stand at the same position.
constexpr unsigned kLoadIds[16] = {32786, 32787, 32788, 32851, 32864, 32865, 32866, 32867,
                                   32868, 32869, 32870, 32859, 32860, 32861, 32862, 32863};
constexpr unsigned kSaveIds[16] = {0,     32783, 32784, 32790, 32791, 32838, 32871, 32872,
                                   32873, 32874, 32875, 32876, 32877, 32878, 32879, 32880};
// Groups of three in the order of firmwareReady; within a group come the combined command, the
// download and the upgrade. MenuEntryState computes with these positions: 32817 stands at index 5,
// 5 % 3 is 2, an upgrade, and 5 / 3 is 1, so it waits for firmwareReady[1]. MenuLayout repeats the
// numbers and must be changed along with them.
constexpr unsigned kFirmwareIds[] = {32836, 32820, 32818, 32837, 32816, 32817, 32895, 32896, 32897};

struct MenuKind {
  unsigned chinese, english;
  int userSets;
  bool xml, encrypted;
};
// MenuIdForType addresses these rows by position, so inserting or moving a row changes the menus
// of existing types.
constexpr MenuKind kKinds[] = {
    {153, 135, 2, true, false}, {154, 155, 5, false, false}, {158, 159, 7, false, true},
    {156, 157, 8, false, false}, {149, 152, 15, false, false},
};

const MenuKind* KindOf(unsigned id, bool* chinese) {
  for (const MenuKind& k : kKinds)
    if (k.chinese == id || k.english == id) {
      *chinese = k.chinese == id;
      return &k;
    }
  return nullptr;
}

bool In(int v, std::initializer_list<int> set) {
  for (int s : set)
    if (s == v) return true;
  return false;
}

}  // namespace

unsigned LoadSetCommand(int n) { return n >= 0 && n < 16 ? kLoadIds[n] : 0; }
unsigned SaveSetCommand(int n) { return n > 0 && n < 16 ? kSaveIds[n] : 0; }

int UserSetOfCommand(unsigned id, bool* isSave) {
  for (int n = 0; n < 16; ++n) {
    if (kLoadIds[n] == id) return *isSave = false, n;
    // Separators and sub-menu nodes carry id 0, which also fills kSaveIds[0]; without the check
    // they would count as saving set 0. isSave is written only on a match.
    if (kSaveIds[n] == id && id != 0) return *isSave = true, n;
  }
  return -1;
}

unsigned MenuIdForType(int type, int sensorMode, int language) {
  // Row 0 serves every type not picked out below. Types 49 and 50 leave it only in sensor mode 0:
  // type 49 with language 1 gives menu 159 in mode 0 and menu 135 in mode 1.
  int row = 0;  // 153 / 135
  if (type == 2) row = 1;
  else if (In(type, {4, 5, 15, 54, 55})) row = 3;
  else if (In(type, {12, 29, 30})) row = 4;
  else if (In(type, {13, 14, 53, 56, 57, 58, 59}) || ((type == 49 || type == 50) && sensorMode == 0)) row = 2;
  return language == 0 ? kKinds[row].chinese : kKinds[row].english;
}

std::vector<MenuNode> MenuLayout(unsigned menuId) {
  bool zh = false;
  const MenuKind* kind = KindOf(menuId, &zh);
  if (!kind) return {};
  auto t = [zh](const char* en, const char* cn) { return std::string(zh ? cn : en); };
  MenuNode load{t("Load Settting", "加载设置"), 0, {{t("Load from File", "从文件加载"), ID_LOAD_FROM_FILE, {}}, {}}};
  load.items.push_back({t("Load Factory", "出厂设置"), kLoadIds[0], {}});
  MenuNode save{t("Save Setting", "保存设置"), 0, {{t("Save to File", "保存到文件"), ID_SAVE_TO_FILE, {}}, {}}};
  // userSets must stay below 16, the size of both id tables. The factory set is added to the load
  // menu alone, above.
  for (int n = 1; n <= kind->userSets; ++n) {
    std::string number = std::to_string(n);
    load.items.push_back({zh ? "用户" + number + "设置" : "Load User" + number, kLoadIds[n], {}});
    save.items.push_back({zh ? "用户" + number + "设置" : "Save User" + number, kSaveIds[n], {}});
  }
  auto firmware = [&](const char* name, unsigned both, unsigned download, unsigned upgrade) {
    return MenuNode{name, 0,
                    {{t("Download And Upgrade", "下载并升级"), both, {}},
                     {t("Firmware Download", "固件下载"), download, {}},
                     {t("Firmware Upgrade", "固件升级"), upgrade, {}}}};
  };
  MenuNode upgrade{t("System Upgrade", "系统升级"), 0,
                   {firmware("FPGA", 32836, 32820, 32818), firmware("MCU", 32837, 32816, 32817)}};
  if (kind->xml) upgrade.items.push_back(firmware("XML", 32895, 32896, 32897));
  MenuNode file{t("File", "文件"), 0, {load, save, {}, upgrade, {t("Read Current", "读取当前配置"), ID_READ_CURRENT, {}}}};
  if (kind->encrypted) file.items.push_back({t("Encrypted", "加密"), ID_ENCRYPTED, {}});
  file.items.push_back({});
  file.items.push_back({t("Exit", "退出"), ID_EXIT, {}});
  return {file,
          {t("Camera", "相机"), 0,
           {{t("Camera Scan", "扫描相机"), ID_CAMERA_SCAN, {}},
            {t("Control Terminal", "控制终端"), ID_CONTROL_TERMINAL, {}}}},
          {t("Language", "语言"), 0, {{t("Chinese", "中文"), ID_CHINESE, {}}, {t("English", "英文"), ID_ENGLISH, {}}}},
          {t("About", "关于"), 0, {{t("About", "关于"), ID_ABOUT, {}}}}};
}

EntryState MenuEntryState(unsigned id, const MenuContext& c) {
  const bool usable = !c.terminalOpen && c.portOpen;
  bool isSave = false;
  if (int n = UserSetOfCommand(id, &isSave); n >= 0) {
    // While the terminal is open the entry is only disabled: its mark stays.
    if (c.terminalOpen) return {false, c.currentUserSet == n};
    // Camera type 1 can use sets 0 and 1 only. The load and the save entry of the current set both
    // get the mark.
    return {c.portOpen && !(n >= 2 && c.cameraType == 1), c.currentUserSet == n};
  }
  // Download entries need an open port; an upgrade also a completed download
  // of its kind. Camera type 1 takes no firmware.
  for (size_t i = 0; i < std::size(kFirmwareIds); ++i)
    if (kFirmwareIds[i] == id)
      return {usable && c.cameraType != 1 && (i % 3 != 2 || c.firmwareReady[i / 3]), false};
  switch (id) {
    case ID_LOAD_FROM_FILE:
    case ID_SAVE_TO_FILE:
    case ID_READ_CURRENT:
    case ID_CONTROL_TERMINAL: return {usable, false};
    case ID_ENCRYPTED: return {true, c.settingsLocked};
    case ID_EXIT: return {true, false};
    case ID_CAMERA_SCAN: return {!c.terminalOpen, false};
    case ID_CHINESE: return {!c.terminalOpen, c.language == 0};
    case ID_ENGLISH: return {!c.terminalOpen, c.language == 1};
    case ID_ABOUT: return {!c.terminalOpen && c.cameraType != 0, false};
    // Separators, sub-menus and ids without a rule stay enabled.
    default: return {true, false};
  }
}

}  // namespace sensorpanel
