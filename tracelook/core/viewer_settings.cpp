/*
 * Keeps the viewer's switches and filter lists in a text file of "key =value" lines. Two tables
 * tie each key to a ViewerSettings member, and loading and saving both walk them, so a new setting
 * needs only its member and a table row. Without a given path both use default.ini in the
 * program's folder.
 */
#include "viewer_settings.h"

#include <fstream>

#include "win32/system.h"
#include "win32_calls.h"

namespace tracelook {

namespace {

struct FlagKey {
  const char* key;
  bool ViewerSettings::*flag;
};
// The order in which a file is written.
constexpr FlagKey kFlags[] = {
    {"ShowErrors =", &ViewerSettings::showErrors},   {"ShowFatals =", &ViewerSettings::showFatals},
    {"ShowWarning =", &ViewerSettings::showWarning}, {"ShowInfos =", &ViewerSettings::showInfos},
    {"AlwaysOnTop =", &ViewerSettings::alwaysOnTop},
};
struct ListKey {
  const char* key;
  std::set<std::wstring> ViewerSettings::*list;
};
constexpr ListKey kLists[] = {
    {"IncludeList =", &ViewerSettings::includeList},
    {"ExcludeList =", &ViewerSettings::excludeList},
};

std::string HostName(const std::optional<std::wstring>& path) {
  return win32::HostPath(ToNarrow(path ? *path : DefaultSettingsPath()));
}

}  // namespace

std::wstring GetModuleFolder() {
  char name[260] = {};
  win32::DWORD n = win32::GetModuleFileNameA(nullptr, name, sizeof name);
  // A path that fills the whole buffer may be cut off, so it counts as unknown, like a failed call
  // with n = 0; the settings path is then plain "default.ini".
  std::string path(name, n < sizeof name ? n : 0);
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::wstring() : ToWide(path.substr(0, slash + 1));
}

std::wstring DefaultSettingsPath() { return GetModuleFolder() + L"default.ini"; }

void LoadViewerSettings(ViewerSettings& settings, const std::optional<std::wstring>& path) {
  std::ifstream in(HostName(path), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    // Split at the first '=', so a list entry may contain one itself: "IncludeList =a=b" yields
    // "a=b".
    std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    for (const FlagKey& f : kFlags) {
      // Only the exact text "true" switches a flag on; other values switch it off, and a flag
      // without a line keeps its value.
      if (line.find(f.key) != std::string::npos) settings.*f.flag = value == "true";
    }
    for (const ListKey& l : kLists) {
      if (line.find(l.key) != std::string::npos) (settings.*l.list).insert(ToWide(value));
    }
  }
}

bool SaveViewerSettings(const ViewerSettings& settings, const std::optional<std::wstring>& path) {
  std::ofstream out(HostName(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const FlagKey& f : kFlags) out << f.key << (settings.*f.flag ? "true" : "false") << "\r\n";
  for (const ListKey& l : kLists) {
    for (const std::wstring& entry : settings.*l.list) {
      if (!entry.empty()) out << l.key << ToNarrow(entry) << "\r\n";
    }
  }
  // What is still buffered is written at the close: only then is it known
  // whether the file holds everything.
  out.close();
  return !out.fail();
}

}  // namespace tracelook
