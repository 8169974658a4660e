#include "win32/process.h"

#include <filesystem>
#include <fstream>

#include "fs_util.h"

namespace win32 {

std::string SystemCommandLog() { return RuntimeDirectory() + "/system_commands.log"; }

DWORD RunSystemCommand(std::string_view program, const std::vector<std::string>& arguments, bool wait) {
  const std::string log = SystemCommandLog();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(log).parent_path(), ec);
  {
    FileLock lock(log + ".lck");
    std::ofstream out(log, std::ios::app);
    out << program;
    for (const std::string& a : arguments) out << '\t' << a;
    out << '\n';
  }
  if (!wait) return 0;
  std::string name(program.substr(program.find_last_of("/\\") + 1));
  if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
  return EqualNoCase(name, "taskkill") ? 128 : 0;
}

}  // namespace win32
