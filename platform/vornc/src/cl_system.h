// What the Camera Link and board paths need of the user-mode layer, kept
// apart from the GLib headers (both define TRUE and FALSE).
#pragma once

#include <cstdint>
#include <string>

namespace vornc::cl {

// A variable of the machine environment, else of the process; empty when neither has it.
std::string MachineVariable(const char* name);
// A library by its Windows path, mapped by the layer; null when missing.
void* LoadModule(const std::string& windowsPath);
void* ModuleSymbol(void* module, const char* name);
// Binds `fn` to the module's function `name`; false when it has none.
template <typename Fn>
bool Bind(void* module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(ModuleSymbol(module, name));
  return fn != nullptr;
}
void FreeModule(void* module);
// The "Directory" value of an installation key under HKEY_LOCAL_MACHINE; empty when absent.
std::string InstallDirectory(const char* key);
// Starts the machine's devices (the layer's device host) if not yet done, so
// that a GigE Vision camera they serve answers the first discovery.
void StartMachineDevices();
// The board library's channel whose serial link is the board port "Port<COM>"; -1 for none.
int32_t BoardIndexOf(const char* portId);

}  // namespace vornc::cl
