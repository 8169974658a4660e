/*
 * Wraps the win32 layer's registry, module and device host calls in functions that take and return
 * only standard types, so that callers need none of its headers. The registry lookups treat a
 * failed read as absence, giving an empty string or -1 instead of an error code. Modules travel as
 * plain pointers: LoadModule yields one, ModuleSymbol looks names up in it, and functions found
 * there must not be called after FreeModule.
 */
#include "cl_system.h"

#include <cstdlib>
#include <cstring>

#include "win32/file.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace vornc::cl {

std::string MachineVariable(const char* name) {
  char value[win32::MAX_PATH] = {};
  win32::DWORD size = sizeof value;
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE,
                          "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", name,
                          win32::RRF_RT_REG_SZ, nullptr, value, &size) == win32::ERROR_SUCCESS)
    return value;
  const char* process = std::getenv(name);
  return process ? process : "";
}

std::string InstallDirectory(const char* key) {
  char value[win32::MAX_PATH] = {};
  win32::DWORD size = sizeof value;
  if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, key, "Directory", win32::RRF_RT_REG_SZ, nullptr, value, &size) !=
      win32::ERROR_SUCCESS)
    return {};
  return value;
}

void StartMachineDevices() { win32::EnsureDeviceHostStarted(); }

void* LoadModule(const std::string& windowsPath) { return win32::LoadLibraryA(windowsPath.c_str()); }

void* ModuleSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(win32::GetProcAddress(module, name));
}

void FreeModule(void* module) {
  if (module) win32::FreeLibrary(module);
}

// The board library keeps one record "PCIE<n>" per Camera Link channel n with
// the COM number of its serial link, and numbers its boards by these channels.
int32_t BoardIndexOf(const char* portId) {
  if (std::strncmp(portId, "Port", 4) != 0) return -1;
  char* end = nullptr;
  const unsigned long com = std::strtoul(portId + 4, &end, 10);
  // Refuses a missing number and anything after it: "Port3" goes on with 3, while "Port" and
  // "Port3a" give -1.
  if (end == portId + 4 || *end) return -1;
  for (int32_t n = 0; n < 64; ++n) {
    win32::DWORD value = 0, size = sizeof value;
    const std::string record = "SOFTWARE\\MOLB\\Grabstudio\\PCIE" + std::to_string(n);
    // The first unreadable record ends the search, so channels are found only while their numbers
    // run on from 0 without a gap.
    if (win32::RegGetValueA(win32::HKEY_LOCAL_MACHINE, record.c_str(), "ComUserNumber", win32::RRF_RT_REG_DWORD,
                            nullptr, &value, &size) != win32::ERROR_SUCCESS)
      break;
    if (value == com) return n;
  }
  return -1;
}

}  // namespace vornc::cl
