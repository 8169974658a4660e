/*
 * Answers questions about other processes through Linux pidfds and /proc, and carries out a few
 * system commands. OpenProcess reads the image name and creation time once into a Process object,
 * so both stay available after that process has ended; whether it runs and its exit code are asked
 * of the kernel through the pidfd. RunSystemCommand logs the request, then handles taskkill,
 * shutdown and the network settings itself; other programs are logged and answered with 0 without
 * being started.
 */
#include "win32/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "fs_util.h"
#include "win32/system.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace win32 {

namespace {

// One process, watched through its pidfd. Other processes end it without
// telling this one, so waits poll it.
class Process : public Object {
 public:
  Process(DWORD pid, UniqueFd fd, std::string image, ULONGLONG creation)
      : pid_(pid), fd_(std::move(fd)), image_(std::move(image)), creation_(creation) {}

  bool IsWaitable() const override { return true; }
  bool PollsLocked() const override { return true; }
  bool IsSignalledLocked(std::thread::id) const override { return Ended(); }

  DWORD Pid() const { return pid_; }
  const std::string& Image() const { return image_; }
  ULONGLONG Creation() const { return creation_; }

  // A pidfd turns readable when its process ends, even before a parent collects it. The zero
  // timeout makes this a check that does not block, as it must be when waits call it with their
  // lock held.
  bool Ended() const {
    pollfd p{fd_.Get(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }

  // The exit code once the process has ended, or -1 when Linux does not
  // give it (not our child, or already collected).
  long long ExitCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept once known, because the child may be collected elsewhere and the kernel can then no
    // longer answer.
    if (exitCode_ < 0) {
      siginfo_t info{};
      // WNOWAIT leaves the child for whoever is to collect it. With WNOHANG a running child also
      // gives 0, but with si_pid 0, hence the second test. A child killed by signal 9 gives 128 +
      // 9 = 137.
      if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd_.Get()), &info,
                   WEXITED | WNOWAIT | WNOHANG) == 0 &&
          info.si_pid != 0)
        exitCode_ = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    }
    return exitCode_;
  }

 private:
  DWORD pid_;
  UniqueFd fd_;
  std::string image_;
  ULONGLONG creation_;
  std::mutex mutex_;
  long long exitCode_ = -1;
};

std::string ReadProcessImage(DWORD pid) {
  std::error_code ec;
  std::string path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
  // An empty name stands for a link that could not be read; GetProcessImageFileNameW turns it into
  // an error.
  if (ec) return {};
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Creation time as FILETIME ticks: the start in clock ticks after boot
// (field 22 of /proc/<pid>/stat) plus the wall-clock time of the boot.
ULONGLONG ReadProcessCreation(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The program name in parentheses may itself contain blanks and ')', so counting starts after
  // the last one, where field 3 follows.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // The loop has no body: it reads fields 3 to 22 into the same string, which ends up holding the
  // start time.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const unsigned long long startTicks = std::strtoull(field.c_str(), nullptr, 10);
  timespec real{}, boot{};
  ::clock_gettime(CLOCK_REALTIME, &real);
  ::clock_gettime(CLOCK_BOOTTIME, &boot);
  // The boot time is worked out from the two clocks at the moment of the call, so setting the wall
  // clock shifts the result of later calls.
  const long long bootUnix100ns =
      (real.tv_sec - boot.tv_sec) * 10'000'000LL + (real.tv_nsec - boot.tv_nsec) / 100;
  // At 100 clock ticks a second this is 100,000 units, so a start at tick 250 lies 25,000,000
  // units, or 2.5 seconds, after boot.
  const long long perTick = 10'000'000LL / ::sysconf(_SC_CLK_TCK);
  constexpr ULONGLONG kEpochDifference = 116444736000000000ULL;  // 1601 to 1970 in 100 ns
  return static_cast<ULONGLONG>(bootUnix100ns + static_cast<long long>(startTicks) * perTick) + kEpochDifference;
}

// Sets the last error itself, so callers can return their failure value at once.
std::shared_ptr<Process> ProcessOf(HANDLE handle) {
  auto process = ReferenceHandleAs<Process>(handle);
  if (!process) SetLastError(ERROR_INVALID_HANDLE);
  return process;
}

FILETIME ToFileTime(ULONGLONG ticks) { return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

}  // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
  // The descriptor stays bound to this one process, so later waits are not misled when the number
  // is reused. The requested access and inheritance are ignored.
  UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0)));
  if (!fd || processId == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string image = ReadProcessImage(processId);
  const ULONGLONG creation = ReadProcessCreation(processId);
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::make_shared<Process>(processId, std::move(fd), std::move(image), creation));
}

DWORD GetProcessId(HANDLE process) {
  auto p = ProcessOf(process);
  return p ? p->Pid() : 0;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  auto p = ProcessOf(process);
  if (!p || !exitCode) {
    // For a bad handle ProcessOf has already set the error, which must not be overwritten.
    if (p) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Checked first, because ExitCode gives -1 for a running process as well as for one whose code
  // cannot be had.
  if (!p->Ended()) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  const long long code = p->ExitCode();
  if (code < 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  *exitCode = static_cast<DWORD>(code);
  return TRUE;
}

DWORD GetProcessImageFileNameW(HANDLE process, wchar_t* name, DWORD size) {
  auto p = ProcessOf(process);
  if (!p) return 0;
  if (p->Image().empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const std::wstring wide = WideFromUtf8(p->Image());
  // The size counts characters and must include the terminator; the returned length does not.
  // Nothing is written when the name does not fit.
  if (!name || wide.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(wide.begin(), wide.end(), name);
  name[wide.size()] = L'\0';
  return static_cast<DWORD>(wide.size());
}

// Fills in the creation time alone. Exit, kernel and user times are zero even for a process that
// has ended, yet all four pointers are required.
BOOL GetProcessTimes(HANDLE process, FILETIME* creation, FILETIME* exit, FILETIME* kernel, FILETIME* user) {
  auto p = ProcessOf(process);
  if (!p) return FALSE;
  if (!creation || !exit || !kernel || !user) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *creation = ToFileTime(p->Creation());
  *exit = *kernel = *user = FILETIME{0, 0};
  return TRUE;
}

std::string SystemCommandLog() { return RuntimeDirectory() + "/system_commands.log"; }

namespace {

// With no separator, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
std::string BaseName(std::string_view path) { return std::string(path.substr(path.find_last_of("/\\") + 1)); }

// The name without a trailing ".exe": the images here have no extension.
std::string ImageStem(std::string name) {
  // The test for more than 4 characters keeps a file named just ".exe" from turning into an empty
  // name.
  if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
  return name;
}

// The runtime folder a process uses, from its environment, by the rule of
// RuntimeDirectory(); empty when the environment cannot be read.
std::string RuntimeDirectoryOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  if (!in) return {};
  std::string runtime, xdg;
  bool any = false;
  for (std::string entry; std::getline(in, entry, '\0');) {
    any = true;
    // 17 and 16 are the lengths of the two prefixes, '=' included.
    if (entry.rfind("VORN_RUNTIME_DIR=", 0) == 0) runtime = entry.substr(17);
    else if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0) xdg = entry.substr(16);
  }
  // The file can open and still yield nothing. That counts as unknown rather than as a process
  // using the default folder, so KillImage passes it over.
  if (!any) return {};
  if (!runtime.empty()) return runtime;
  return (xdg.empty() ? std::string("/tmp") : xdg) + "/vorn-" + std::to_string(::getuid());
}

// taskkill /im <image> [/f]: ends every process of that image name that
// shares this process's runtime folder (the folder of its named objects, so
// the processes that can hold what this one waits for), and waits until each
// has ended. 0 when one was ended, 128 when none ran.
DWORD KillImage(const std::vector<std::string>& arguments) {
  std::string image;
  // The last /im wins, and other switches are ignored: the kill is forced with or without /f.
  for (size_t i = 0; i + 1 < arguments.size(); ++i)
    if (EqualNoCase(arguments[i], "/im")) image = ImageStem(arguments[i + 1]);
  if (image.empty()) return 1;
  const std::string runtime = RuntimeDirectory();
  std::vector<UniqueFd> ended;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Entries of /proc made up of digits alone are processes; this also keeps stol from failing on
    // the other names.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (pid == ::getpid()) continue;
    std::error_code linkError;
    const std::string exe = std::filesystem::read_symlink(entry.path() / "exe", linkError).string();
    if (linkError || !EqualNoCase(ImageStem(BaseName(exe)), image)) continue;
    if (RuntimeDirectoryOf(pid) != runtime) continue;
    UniqueFd fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!fd) continue;
    // Signalled through the descriptor, so a process that takes over the number after the open is
    // not hit. Descriptors of signalled processes are kept for the wait below.
    if (::syscall(SYS_pidfd_send_signal, fd.Get(), SIGKILL, nullptr, 0) == 0) ended.push_back(std::move(fd));
  }
  // Waiting starts after all have been signalled, so they end side by side. Each wait is limited
  // to 10 seconds, and its outcome does not change the answer.
  for (const UniqueFd& fd : ended) {
    pollfd p{fd.Get(), POLLIN, 0};
    ::poll(&p, 1, 10000);
  }
  return ended.empty() ? 128 : 0;
}

}  // namespace

std::vector<std::string> ShutdownCommand(const std::vector<std::string>& arguments) {
  const char* replacement = std::getenv("VORN_SHUTDOWN_COMMAND");
  // A replacement receives the arguments unchanged, without the translation below. It is taken as
  // one program name, not split at blanks.
  if (replacement && *replacement) {
    std::vector<std::string> command{replacement};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
  }
  std::vector<std::string> command{"shutdown", "-P"};
  std::string when = "now";
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (EqualNoCase(arguments[i], "-r")) command[1] = "-r";
    if (EqualNoCase(arguments[i], "-t") && i + 1 < arguments.size()) {
      const long seconds = std::strtol(arguments[i + 1].c_str(), nullptr, 10);
      // The Linux command counts in minutes, so seconds are rounded up: 30 gives +1, 60 gives +1
      // and 61 gives +2. Zero, or text that is not a number, leaves "now".
      if (seconds > 0) when = "+" + std::to_string((seconds + 59) / 60);
    }
  }
  command.push_back(when);
  return command;
}

namespace {

// Starts the command; with wait, answers its exit code (128 + signal when a
// signal ended it, 1 when it could not start); without, answers 0 at once and
// leaves the program to the system (a second fork, so no child is left
// behind unreaped).
DWORD Spawn(const std::vector<std::string>& command, bool wait) {
  std::vector<char*> argv;
  // The pointers borrow the strings in command, which outlives the calls here. The array is built
  // before the fork so that the child allocates nothing before execvp.
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    if (!wait && ::fork() != 0) ::_exit(0);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!wait) return 0;
  // This includes 127, with which the child exits when execvp cannot run the program.
  if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
  return WIFSIGNALED(status) ? 128 + static_cast<DWORD>(WTERMSIG(status)) : 1;
}

}  // namespace

namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');)
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// The folder, the letter case and an .exe ending of the program do not matter, but there must be
// exactly one argument.
bool IsNetConnections(std::string_view program, const std::vector<std::string>& arguments) {
  return EqualNoCase(ImageStem(BaseName(program)), "control") && arguments.size() == 1 &&
         EqualNoCase(arguments[0], "netconnections");
}

// This machine's network settings; empty when it has no program for them.
std::vector<std::string> NetConnectionsCommand() {
  const char* replacement = std::getenv("VORN_NETCONNECTIONS_COMMAND");
  if (replacement && *replacement) return {replacement};
  if (OnPath("nm-connection-editor")) return {"nm-connection-editor"};
  if (OnPath("gnome-control-center")) return {"gnome-control-center", "network"};
  return {};
}

}  // namespace

// Anything other than the network settings counts as available, including programs that
// RunSystemCommand merely logs.
bool SystemCommandAvailable(std::string_view program, const std::vector<std::string>& arguments) {
  return !IsNetConnections(program, arguments) || !NetConnectionsCommand().empty();
}

DWORD RunSystemCommand(std::string_view program, const std::vector<std::string>& arguments, bool wait) {
  const std::string log = SystemCommandLog();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(log).parent_path(), ec);
  {
    // Keeps entries of several processes from mixing. The stream is declared after the lock and so
    // is destroyed first, which flushes the entry while the lock is still held.
    FileLock lock(log + ".lck");
    std::ofstream out(log, std::ios::app);
    out << program;
    for (const std::string& a : arguments) out << '\t' << a;
    out << '\n';
  }
  const std::string name = ImageStem(BaseName(program));
  if (EqualNoCase(name, "taskkill")) {
    const DWORD code = KillImage(arguments);
    // The kill has run to its end even without wait; just its result is withheld.
    return wait ? code : 0;
  }
  if (EqualNoCase(name, "shutdown")) return Spawn(ShutdownCommand(arguments), wait);
  if (IsNetConnections(program, arguments)) {
    const std::vector<std::string> settings = NetConnectionsCommand();
    // Without a settings program the error code is returned in the place of an exit code.
    return settings.empty() ? ERROR_FILE_NOT_FOUND : Spawn(settings, wait);
  }
  return 0;
}

}  // namespace win32
