// Stores a string value in the machine registry: regset KEY NAME VALUE.
#include <cstring>

#include "win32/registry.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  win32::DWORD size = static_cast<win32::DWORD>(std::strlen(argv[3]) + 1);
  return win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, argv[1], argv[2], win32::REG_SZ, argv[3],
                                size) == win32::ERROR_SUCCESS
             ? 0
             : 1;
}
