#include "win32/process.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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

  bool Ended() const {
    pollfd p{fd_.Get(), POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }

  // The exit code once the process has ended, or -1 when Linux does not
  // give it (not our child, or already collected).
  long long ExitCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exitCode_ < 0) {
      siginfo_t info{};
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
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const unsigned long long startTicks = std::strtoull(field.c_str(), nullptr, 10);
  timespec real{}, boot{};
  ::clock_gettime(CLOCK_REALTIME, &real);
  ::clock_gettime(CLOCK_BOOTTIME, &boot);
  const long long bootUnix100ns =
      (real.tv_sec - boot.tv_sec) * 10'000'000LL + (real.tv_nsec - boot.tv_nsec) / 100;
  const long long perTick = 10'000'000LL / ::sysconf(_SC_CLK_TCK);
  constexpr ULONGLONG kEpochDifference = 116444736000000000ULL;  // 1601 to 1970 in 100 ns
  return static_cast<ULONGLONG>(bootUnix100ns + static_cast<long long>(startTicks) * perTick) + kEpochDifference;
}

std::shared_ptr<Process> ProcessOf(HANDLE handle) {
  auto process = ReferenceHandleAs<Process>(handle);
  if (!process) SetLastError(ERROR_INVALID_HANDLE);
  return process;
}

FILETIME ToFileTime(ULONGLONG ticks) { return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}; }

}  // namespace

HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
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
    if (p) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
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
  if (!name || wide.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(wide.begin(), wide.end(), name);
  name[wide.size()] = L'\0';
  return static_cast<DWORD>(wide.size());
}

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
