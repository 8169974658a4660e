// System commands that programs start: ending other programs (taskkill) and
// shutting the machine down (shutdown). The simulated machine carries none of
// them out: each is recorded as one line (program, then its arguments, tab-
// separated) in the file SystemCommandLog() names, and answers the exit code
// the command has here. No other program holds a simulated board, so
// taskkill finds no process to end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/base.h"

namespace win32 {

// $VORN_RUNTIME_DIR/system_commands.log
std::string SystemCommandLog();
// Exit code of the command: 128 for taskkill (no such process), 0 for any
// other command; wait false answers 0 at once.
DWORD RunSystemCommand(std::string_view program, const std::vector<std::string>& arguments, bool wait);

}  // namespace win32
