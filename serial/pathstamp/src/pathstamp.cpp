// Installs or removes the family's vendor library in the folder named by the
// registry value "CLSERIALPATH", creating the value with a default folder when
// it is missing. Prints nothing; the exit code is the only answer.
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "serial/clserial.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace fs = std::filesystem;

namespace {

class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) win32::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  win32::HKEY* Out() { return &key_; }
  win32::HKEY Get() const { return key_; }

 private:
  win32::HKEY key_ = nullptr;
};

// The value may list several folders separated by ";": the library goes into
// the first of them.
std::string FirstFolder(std::string_view list) {
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) return std::string(list.substr(start, end - start));
    start = end + 1;
  }
  return std::string(list);
}

std::optional<std::string> EnsureSerialPath() {
  Key key;
  win32::DWORD disposition = 0;
  if (win32::RegCreateKeyExA(win32::HKEY_LOCAL_MACHINE, "Software\\CameraLink", 0, nullptr,
                             win32::REG_OPTION_NON_VOLATILE, win32::KEY_ALL_ACCESS, nullptr,
                             key.Out(), &disposition) != win32::ERROR_SUCCESS)
    return std::nullopt;
  if (disposition != win32::REG_CREATED_NEW_KEY) {
    char value[win32::MAX_PATH + 1] = {};
    win32::DWORD size = win32::MAX_PATH;
    if (win32::RegQueryValueExA(key.Get(), "CLSERIALPATH", nullptr, nullptr,
                                reinterpret_cast<win32::BYTE*>(value), &size) == win32::ERROR_SUCCESS)
      return FirstFolder(std::string_view(value, strnlen(value, size)));
  }
  char programFiles[win32::MAX_PATH] = {};
  if (win32::FAILED(win32::SHGetFolderPathA(nullptr, win32::CSIDL_PROGRAM_FILES, nullptr, 0,
                                            programFiles)))
    return std::nullopt;
  std::string folder = std::string(programFiles) + "\\CameraLink\\Serial";
  if (win32::RegSetValueExA(key.Get(), "CLSERIALPATH", 0, win32::REG_SZ,
                            reinterpret_cast<const win32::BYTE*>(folder.c_str()),
                            static_cast<win32::DWORD>(folder.size() + 1)) != win32::ERROR_SUCCESS)
    return std::nullopt;
  return folder;
}

// The library file is taken from the current directory: the installer runs
// the program in the folder it unpacked the library to.
fs::path InstalledCopy() { return fs::current_path() / fs::path(win32::HostLibraryName(kWiremakerLibraryName)); }

fs::path Target(const std::string& folder) {
  return fs::path(win32::HostLibraryName(folder + "\\" + kWiremakerLibraryName));
}

int Install(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(fs::path(win32::HostPath(folder)), ec);
  if (ec) return 0;
  fs::copy_file(InstalledCopy(), Target(folder), fs::copy_options::overwrite_existing, ec);
  return ec ? 0 : 1;
}

int Uninstall(const std::string& folder) {
  std::error_code ec;
  return fs::remove(Target(folder), ec) && !ec ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> folder = EnsureSerialPath();
  if (!folder) return -1;
  if (argc != 2) return 0;
  std::string_view action = argv[1];
  if (action == "Install") return Install(*folder);
  if (action == "Uninstall") return Uninstall(*folder);
  return 0;
}
