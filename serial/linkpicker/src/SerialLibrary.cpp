/*
 * Finds the universal serial library through the VORNC_ROOT value in the registry, loads it and
 * resolves its functions by name into fn_. Bind starts by releasing an earlier binding, and Unbind
 * clears the pointers before it frees the module, so none is left pointing into unloaded code.
 * Callers go by Bind's result before they use fn_.
 */
#include "SerialLibrary.h"

#include <string>
#include <type_traits>

#include "win32/registry.h"

using namespace win32;

namespace linkpicker {
namespace {

// The folder the machine environment names, or empty.
std::string CameraLibraryRoot() {
  char value[MAX_PATH] = {};
  DWORD size = sizeof value;
  // A missing value and one too long for the buffer both give an empty root, which Bind reports as
  // -10010.
  if (RegGetValueA(HKEY_LOCAL_MACHINE,
                   "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                   "VORNC_ROOT", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  return value;
}

}  // namespace

CLINT32 SerialLibrary::Bind() {
  Unbind();
  const std::string root = CameraLibraryRoot();
  if (root.empty()) return CL_ERR_REGISTRY_KEY_NOT_FOUND;
  module_ = LoadLibraryA((root + "\\Bin\\Com\\Win32\\Wirehub.dll").c_str());
  if (!module_) return CL_ERR_REGISTRY_KEY_NOT_FOUND;
  bool all = true;
  auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(module_, name));
    // A miss is remembered while the remaining names are still looked up.
    all = all && slot != nullptr;
  };
  bind(fn_.clFlushPort, "clFlushPort");
  bind(fn_.clGetErrorText, "clGetErrorText");
  bind(fn_.clGetNumBytesAvail, "clGetNumBytesAvail");
  bind(fn_.clGetNumPorts, "clGetNumPorts");
  bind(fn_.clGetPortInfo, "clGetPortInfo");
  bind(fn_.clGetSupportedBaudRates, "clGetSupportedBaudRates");
  bind(fn_.clSerialClose, "clSerialClose");
  bind(fn_.clSerialInit, "clSerialInit");
  bind(fn_.clSerialRead, "clSerialRead");
  bind(fn_.clSerialWrite, "clSerialWrite");
  bind(fn_.clSetBaudRate, "clSetBaudRate");
  bound_ = all;
  return all ? CL_ERR_NO_ERR : CL_ERR_FUNCTION_NOT_FOUND;
}

void SerialLibrary::Unbind() {
  fn_ = {};
  bound_ = false;
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

}  // namespace linkpicker
