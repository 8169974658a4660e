// The viewer's display settings and their text file ("default.ini" beside
// the program unless another path is given).
#pragma once

#include <optional>
#include <set>
#include <string>

namespace tracelook {

struct ViewerSettings {
  bool showErrors = true;
  bool showFatals = true;
  bool showWarning = true;
  bool showInfos = true;
  bool alwaysOnTop = false;
  std::set<std::wstring> excludeList;
  std::set<std::wstring> includeList;
};

// The folder of the program file, ending in its separator; empty when unknown.
std::wstring GetModuleFolder();
std::wstring DefaultSettingsPath();

// Adds what the file says to the settings; a file that cannot be read
// changes nothing.
void LoadViewerSettings(ViewerSettings& settings, const std::optional<std::wstring>& path = std::nullopt);
// False when the file cannot be created (nothing is written then).
bool SaveViewerSettings(const ViewerSettings& settings, const std::optional<std::wstring>& path = std::nullopt);

}  // namespace tracelook
