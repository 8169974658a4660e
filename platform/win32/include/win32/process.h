// System commands that programs start. Each is recorded as one line
// (program, then its arguments, tab-separated) in the file SystemCommandLog()
// names, then carried out:
// - taskkill /im <image> /f ends the processes of that image name (with or
//   without ".exe") that share this process's runtime folder, and answers 0
//   when it ended one, 128 when none ran;
// - shutdown.exe -s -t <seconds> runs this machine's shutdown, or the program
//   that VORN_SHUTDOWN_COMMAND names with the same arguments (the tests' seam);
// - control.exe netconnections opens this machine's network settings
//   (nm-connection-editor, or gnome-control-center network), or the program
//   VORN_NETCONNECTIONS_COMMAND names; with none of them it answers 2
//   (ERROR_FILE_NOT_FOUND);
// - any other command is only recorded and answers 0.
//
// Process handles: OpenProcess holds a Linux process file descriptor
// (pidfd), so the handle is waitable like any other and signalled once the
// process has ended. The image path and the creation time are read from
// /proc when the handle is opened, because /proc no longer shows them once
// the process has ended, while the handle must still answer them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/base.h"
#include "win32/time.h"

namespace win32 {

// $VORN_RUNTIME_DIR/system_commands.log
std::string SystemCommandLog();
// Exit code of the command; wait false answers 0 at once.
DWORD RunSystemCommand(std::string_view program, const std::vector<std::string>& arguments, bool wait);
// False when the command is one that this machine cannot carry out (a
// panel without a program to show it); true for the others.
bool SystemCommandAvailable(std::string_view program, const std::vector<std::string>& arguments);
// The command line that shutdown's arguments (-s or -r, -t <seconds>) run:
// this machine's "shutdown -P" or "shutdown -r", "now" or "+<minutes>"
// (seconds rounded up to whole minutes); or, when VORN_SHUTDOWN_COMMAND names
// a program, that program with the arguments unchanged.
std::vector<std::string> ShutdownCommand(const std::vector<std::string>& arguments);

inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
inline constexpr DWORD STILL_ACTIVE = 259;

// ERROR_INVALID_PARAMETER when no process has that id.
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD processId);
// 0 with ERROR_INVALID_HANDLE when the handle is no process handle.
DWORD GetProcessId(HANDLE process);
// STILL_ACTIVE while the process runs. Once it has ended, its exit code
// where this process is its parent and has not collected it yet (the code is
// kept from then on); for other ended processes FALSE with
// ERROR_NOT_SUPPORTED, since Linux tells only the parent.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// The image path with backslashes for slashes; answers its length (without
// the terminating zero), or 0 with ERROR_INSUFFICIENT_BUFFER when it does not
// fit, or with ERROR_NOT_SUPPORTED when the image could not be read at open.
DWORD GetProcessImageFileNameW(HANDLE process, wchar_t* name, DWORD size);
// The creation time (10 ms resolution); the exit, kernel and user times are
// zero (this layer does not keep them).
BOOL GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user);

}  // namespace win32
