// Interim registry for builds whose user-mode layer does not provide one yet:
// every key is absent, so callers take their defaults.
#include "win32/registry.h"

namespace win32 {

LSTATUS RegOpenKeyExA(HKEY, const char*, DWORD, REGSAM, HKEY* result) {
  if (result) *result = nullptr;
  return ERROR_FILE_NOT_FOUND;
}
LSTATUS RegCloseKey(HKEY) { return ERROR_SUCCESS; }
LSTATUS RegQueryValueExA(HKEY, const char*, DWORD*, DWORD*, BYTE*, DWORD*) { return ERROR_FILE_NOT_FOUND; }
LSTATUS RegGetValueA(HKEY, const char*, const char*, DWORD, DWORD*, void*, DWORD*) {
  return ERROR_FILE_NOT_FOUND;
}
LSTATUS RegCreateKeyExA(HKEY, const char*, DWORD, char*, DWORD, REGSAM, void*, HKEY* result, DWORD*) {
  if (result) *result = nullptr;
  return ERROR_ACCESS_DENIED;
}
LSTATUS RegSetValueExA(HKEY, const char*, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }
LSTATUS RegDeleteValueA(HKEY, const char*) { return ERROR_FILE_NOT_FOUND; }
LSTATUS RegDeleteTreeA(HKEY, const char*) { return ERROR_FILE_NOT_FOUND; }

}  // namespace win32
