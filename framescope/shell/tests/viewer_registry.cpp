/*
 * Stores test settings as REG_SZ strings under HKEY_LOCAL_MACHINE, each setter replacing the value
 * its own key held before.
 */
#include <cstring>

#include <win32/registry.h>

// The byte count includes the terminating null, as REG_SZ expects: "/a" goes in as 3 bytes. A null
// dir would crash in strlen.
void setBoardLibraryDirectory(const char* dir) {
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Directory", win32::REG_SZ, dir,
                         static_cast<win32::DWORD>(std::strlen(dir) + 1));
}

void setViewerDebugValue(const char* value) {
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\VornC", "Debug", win32::REG_SZ, value,
                         static_cast<win32::DWORD>(std::strlen(value) + 1));
}

void setLibraryDirectory(const char* dir) {
  win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\VornLibrary", "Directory", win32::REG_SZ, dir,
                         static_cast<win32::DWORD>(std::strlen(dir) + 1));
}
