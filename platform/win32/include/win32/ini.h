// INI files with the platform's profile functions. Section and key names
// compare case-insensitively; values are trimmed and one pair of enclosing
// quotes is removed. Paths may use backslashes.
#pragma once

#include "win32/base.h"

namespace win32 {

// Copies the value (or the default, null meaning "", trailing blanks removed)
// into out, cut to size - 1 characters, and returns the characters copied.
// A null section lists the section names, a null key the section's keys, each
// terminated, the list ended by a second terminator; a list that does not fit
// is cut and answers size - 2.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* out, DWORD size, const char* fileName);
// The value as a number (decimal, or hexadecimal after "0x"; a leading '-'
// negates); a value that does not start with a digit gives 0, a missing key
// the default.
UINT GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                           const char* fileName);
// Sets a key, creating the file and section when needed; a null value deletes
// the key, a null key the whole section.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* fileName);
DWORD GetPrivateProfileSectionNamesA(char* out, DWORD size, const char* fileName);
// The section's lines "key=value", each terminated, ended by a second
// terminator; cut lists answer size - 2.
DWORD GetPrivateProfileSectionA(const char* section, char* out, DWORD size, const char* fileName);

}  // namespace win32
