// The DOS device name table shared by drivers (symbolic links) and programs.
#include <cstring>
#include <map>
#include <mutex>

#include "win32/file.h"

namespace win32 {

namespace {
struct Table {
  std::mutex mutex;
  std::map<std::string, std::string> targets;  // by folded name
};
Table& Names() {
  // Never deleted, so the table stays usable by code that runs during static destruction.
  static Table* t = new Table;
  return *t;
}
std::string Fold(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}
}  // namespace

BOOL DefineDosDeviceA(DWORD flags, const char* deviceName, const char* targetPath) {
  // Names are bare: "COM1" passes, while "\\.\COM1" is refused for its backslashes.
  if (!deviceName || !*deviceName || std::strchr(deviceName, '\\'))
    return Fail(ERROR_INVALID_PARAMETER);
  auto& t = Names();
  std::lock_guard g(t.mutex);
  std::string key = Fold(deviceName);
  if (flags & DDD_REMOVE_DEFINITION) {
    auto it = t.targets.find(key);
    if (it == t.targets.end()) return Fail(ERROR_FILE_NOT_FOUND);
    // The target is compared case-sensitively, unlike the folded name, and a null target never
    // matches. Without this flag, targetPath is ignored on removal.
    if ((flags & DDD_EXACT_MATCH_ON_REMOVE) && (!targetPath || it->second != targetPath))
      return Fail(ERROR_FILE_NOT_FOUND);
    t.targets.erase(it);
    return TRUE;
  }
  if (!targetPath || !*targetPath) return Fail(ERROR_INVALID_PARAMETER);
  // Redefining a name replaces its earlier target, so a later removal does not bring the old one
  // back.
  t.targets[key] = targetPath;
  return TRUE;
}

DWORD QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max) {
  if (!deviceName) {  // listing every name is not needed here
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Copied out under the lock, so the caller's buffer is filled after the mutex is released.
  std::string target;
  {
    auto& t = Names();
    std::lock_guard g(t.mutex);
    auto it = t.targets.find(Fold(deviceName));
    if (it == t.targets.end()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    target = it->second;
  }
  // Counts two terminators, one for the string and one for the list: a 15-character target needs
  // 17 bytes.
  DWORD needed = static_cast<DWORD>(target.size() + 2);
  if (!targetPath || max < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The copy includes the first terminator; the next line adds the second, at index 16 for 15
  // characters.
  std::memcpy(targetPath, target.c_str(), target.size() + 1);
  targetPath[target.size() + 1] = '\0';
  SetLastError(ERROR_SUCCESS);
  return needed;
}

}  // namespace win32
