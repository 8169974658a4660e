/*
 * Reads and writes one detection mode per serial port, as a REG_DWORD value named by the port
 * entry in the machine registry. Each call opens the key through DetectionKey in the native
 * registry view and closes it on return, so nothing is kept between calls. A read starts from a
 * default derived from the entry's text, lets a stored value replace it, and checks the range
 * last.
 */
#include "DetectionSettings.h"

#include <algorithm>
#include <cctype>

#include "win32/registry.h"
#include "win32/system.h"

using namespace win32;

namespace linkpicker {
namespace {

// The 64-bit view on a 64-bit system, which is where the camera library
// reads, whatever this program is built as.
REGSAM NativeView() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                 info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64
             ? KEY_WOW64_64KEY
             : 0;
}

// The detection key, created if missing; closed with the object.
class DetectionKey {
 public:
  explicit DetectionKey(REGSAM access) {
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDetectionKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        access | NativeView(), nullptr, &key_, nullptr) != ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~DetectionKey() {
    if (key_) RegCloseKey(key_);
  }
  DetectionKey(const DetectionKey&) = delete;
  DetectionKey& operator=(const DetectionKey&) = delete;
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

bool ContainsNoCase(std::string text, std::string word) {
  auto lower = [](std::string& s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  };
  lower(text);
  lower(word);
  return text.find(word) != std::string::npos;
}

bool ValidMode(DWORD mode) { return mode <= kBothProtocols; }

}  // namespace

DWORD ReadDetectionMode(const std::string& portEntry) {
  DWORD mode = ContainsNoCase(portEntry, "Molb") || ContainsNoCase(portEntry, "General")
                   ? kMolbProtocol
                   : kNoDetection;
  DetectionKey key(KEY_READ);
  if (key.Get()) {
    DWORD value = 0, type = 0, size = sizeof value;
    // A value longer than four bytes fails the call, and a shorter one of another type fails the
    // type check; both leave the default in place.
    if (RegQueryValueExA(key.Get(), portEntry.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      mode = value;
  }
  // The range check follows the replacement, so a General entry holding 0xFFFFFFFF reads as 0, not
  // as its default 2.
  return ValidMode(mode) ? mode : kNoDetection;
}

void WriteDetectionMode(const std::string& portEntry, DWORD mode) {
  if (!ValidMode(mode)) mode = kMolbProtocol;
  DetectionKey key(KEY_WRITE);
  if (!key.Get()) return;
  RegSetValueExA(key.Get(), portEntry.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                 sizeof mode);
}

}  // namespace linkpicker
