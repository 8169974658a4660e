#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <signal.h>

#include "child.h"
#include "win32/process.h"

namespace {

std::string ReadLog() {
  std::ifstream in(win32::SystemCommandLog());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A copy of sleep under a name of this test alone, started with the runtime
// folder given: taskkill ends it only when that folder is this process's.
class SystemCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(win32::RuntimeDirectory()) / ("kill-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    image_ = "Sleeper" + std::to_string(::getpid());
    std::filesystem::copy_file("/bin/sleep", dir_ / image_, std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    for (pid_t pid : started_) {
      ::kill(pid, SIGKILL);
      win32::test::JoinChild(pid);
    }
    std::filesystem::remove_all(dir_);
  }
  pid_t Start(const std::string& runtime) {
    const std::string path = (dir_ / image_).string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("VORN_RUNTIME_DIR", runtime.c_str(), 1);
      ::execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    started_.push_back(pid);
    // Running once /proc shows the copied image.
    for (int i = 0; i < 1000; ++i) {
      std::error_code ec;
      if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename() == image_) break;
      ::usleep(10000);
    }
    return pid;
  }
  static bool Running(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
  }
  std::filesystem::path dir_;
  std::string image_;
  std::vector<pid_t> started_;
};

TEST_F(SystemCommand, TaskkillEndsTheImageOfThisRuntimeFolderOnly) {
  const pid_t other = Start((dir_ / "elsewhere").string());
  EXPECT_EQ(win32::RunSystemCommand("taskkill", {"/im", image_ + ".exe", "/f"}, true), 128u);
  const pid_t mine = Start(win32::RuntimeDirectory());
  EXPECT_EQ(win32::RunSystemCommand("taskkill", {"/im", image_ + ".exe", "/f"}, true), 0u);
  // Ended before the command answered.
  int status = 0;
  EXPECT_EQ(::waitpid(mine, &status, WNOHANG), mine);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Running(other));
  EXPECT_EQ(win32::RunSystemCommand("taskkill", {"/im", image_ + ".exe", "/f"}, true), 128u);
  // Each command is recorded (cases running beside this one add their own lines).
  const std::string log = ReadLog(), line = "taskkill\t/im\t" + image_ + ".exe\t/f\n";
  size_t lines = 0;
  for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << log;
}

// The network-connections panel: the program of VORN_NETCONNECTIONS_COMMAND,
// else the machine's network settings; with no program for them, 2 and unavailable.
TEST_F(SystemCommand, NetworkConnectionsOpenTheNetworkSettingsWhereThereAreAny) {
  const std::filesystem::path script = dir_ / "settings.sh", out = dir_ / "settings_opened";
  std::ofstream(script) << "#!/bin/sh\necho \"$@\" > " << out.string() << "\nexit 4\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ::setenv("VORN_NETCONNECTIONS_COMMAND", script.c_str(), 1);
  EXPECT_TRUE(win32::SystemCommandAvailable("control.exe", {"netconnections"}));
  EXPECT_EQ(win32::RunSystemCommand("control.exe", {"netconnections"}, true), 4u);
  EXPECT_TRUE(std::filesystem::exists(out));
  ::unsetenv("VORN_NETCONNECTIONS_COMMAND");
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", dir_.c_str(), 1);  // neither nm-connection-editor nor gnome-control-center
  EXPECT_FALSE(win32::SystemCommandAvailable("control.exe", {"netconnections"}));
  EXPECT_EQ(win32::RunSystemCommand("control.exe", {"netconnections"}, true), 2u);
  EXPECT_TRUE(win32::SystemCommandAvailable("control.exe", {"other"}));
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_NE(ReadLog().find("control.exe\tnetconnections\n"), std::string::npos);
}

// The shutdown runs the program of VORN_SHUTDOWN_COMMAND with its arguments.
TEST_F(SystemCommand, ShutdownRunsTheReplacementCommand) {
  const std::filesystem::path script = dir_ / "shutdown.sh", out = dir_ / "arguments.txt";
  std::ofstream(script) << "#!/bin/sh\necho \"$@\" > " << out.string() << "\nexit 3\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const std::string saved = std::getenv("VORN_SHUTDOWN_COMMAND");  // set for every test
  ::setenv("VORN_SHUTDOWN_COMMAND", script.c_str(), 1);
  EXPECT_EQ(win32::RunSystemCommand("C:/WINDOWS/system32/shutdown.exe", {"-s", "-t", "0"}, true), 3u);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "-s -t 0");
  // Not waited for: answers 0 at once, the program still runs.
  std::filesystem::remove(out);
  EXPECT_EQ(win32::RunSystemCommand("C:/WINDOWS/system32/shutdown.exe", {"-s", "-t", "0"}, false), 0u);
  for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i) ::usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(out));
  ::setenv("VORN_SHUTDOWN_COMMAND", saved.c_str(), 1);
}

// What the shutdown arguments run: this machine's shutdown, or the
// replacement. Only the command line is made here; nothing runs.
TEST(Shutdown, ArgumentsBecomeThisMachinesShutdownOrTheReplacement) {
  const std::string saved = std::getenv("VORN_SHUTDOWN_COMMAND");  // set for every test
  ::unsetenv("VORN_SHUTDOWN_COMMAND");
  using Line = std::vector<std::string>;
  const struct {
    Line arguments, command;
  } cases[] = {
      {{"-s", "-t", "0"}, {"shutdown", "-P", "now"}},
      {{"-s", "-t", "60"}, {"shutdown", "-P", "+1"}},
      {{"-r", "-t", "90"}, {"shutdown", "-r", "+2"}},
      {{"-s"}, {"shutdown", "-P", "now"}},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::ShutdownCommand(c.arguments), c.command);
  ::setenv("VORN_SHUTDOWN_COMMAND", "/opt/replacement", 1);
  EXPECT_EQ(win32::ShutdownCommand({"-s", "-t", "0"}), (Line{"/opt/replacement", "-s", "-t", "0"}));
  ::setenv("VORN_SHUTDOWN_COMMAND", saved.c_str(), 1);
}

// A forked child that waits for a byte from the parent, then ends with code 7.
class ChildProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    win32::GetSystemTimeAsFileTime(&before_);
    pid_ = win32::test::StartChild([this] { return go_.Receive() == 'x' ? 7 : 1; });
    win32::GetSystemTimeAsFileTime(&after_);
    process_ = win32::OpenProcess(win32::PROCESS_QUERY_LIMITED_INFORMATION | win32::SYNCHRONIZE, win32::FALSE,
                                  static_cast<win32::DWORD>(pid_));
    ASSERT_NE(process_, nullptr);
  }
  void TearDown() override {
    go_.Send();
    win32::test::JoinChild(pid_);
    if (process_) win32::CloseHandle(process_);
  }
  static unsigned long long Ticks(const win32::FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  }
  std::wstring ImageName() const {
    wchar_t name[260] = {};
    const win32::DWORD n = win32::GetProcessImageFileNameW(process_, name, 260);
    return std::wstring(name, n);
  }

  win32::test::Pipe go_;
  pid_t pid_ = -1;
  win32::HANDLE process_ = nullptr;
  win32::FILETIME before_{}, after_{};
};

TEST_F(ChildProcess, HandleIsSignalledWhenTheProcessEndsAndKeepsItsCodeNameAndStart) {
  EXPECT_EQ(win32::GetProcessId(process_), static_cast<win32::DWORD>(pid_));
  EXPECT_EQ(win32::WaitForSingleObject(process_, 0), win32::WAIT_TIMEOUT);
  win32::DWORD code = 0;
  ASSERT_TRUE(win32::GetExitCodeProcess(process_, &code));
  EXPECT_EQ(code, win32::STILL_ACTIVE);

  // The child is this test program forked: its image is this program's.
  const std::wstring image = ImageName();
  EXPECT_EQ(image.substr(image.find_last_of(L'\\') + 1), L"win32_process_test");
  EXPECT_EQ(image.find(L'/'), std::wstring::npos);
  win32::FILETIME creation{}, exit{}, kernel{}, user{};
  ASSERT_TRUE(win32::GetProcessTimes(process_, &creation, &exit, &kernel, &user));
  // The start is counted in 10 ms steps since boot.
  constexpr unsigned long long kStep = 100'000;
  EXPECT_GE(Ticks(creation) + 2 * kStep, Ticks(before_));
  EXPECT_LE(Ticks(creation), Ticks(after_) + kStep);

  // An event beside it: the wait for any reports the process.
  win32::HANDLE event = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
  go_.Send();
  const win32::HANDLE both[] = {event, process_};
  EXPECT_EQ(win32::WaitForMultipleObjects(2, both, win32::FALSE, win32::INFINITE), win32::WAIT_OBJECT_0 + 1);
  win32::CloseHandle(event);
  ASSERT_TRUE(win32::GetExitCodeProcess(process_, &code));
  EXPECT_EQ(code, 7u);

  // Collected by its parent: the code, the name and the start stay.
  EXPECT_EQ(win32::test::JoinChild(pid_), 7);
  EXPECT_EQ(win32::WaitForSingleObject(process_, 0), win32::WAIT_OBJECT_0);
  code = 0;
  ASSERT_TRUE(win32::GetExitCodeProcess(process_, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(ImageName(), image);
  win32::FILETIME again{};
  ASSERT_TRUE(win32::GetProcessTimes(process_, &again, &exit, &kernel, &user));
  EXPECT_EQ(Ticks(again), Ticks(creation));
}

TEST_F(ChildProcess, CallsRefuseWhatTheyCannotAnswer) {
  wchar_t small[4] = {};
  EXPECT_EQ(win32::GetProcessImageFileNameW(process_, small, 4), 0u);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_INSUFFICIENT_BUFFER);

  win32::HANDLE event = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
  EXPECT_EQ(win32::GetProcessId(event), 0u);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_INVALID_HANDLE);
  win32::CloseHandle(event);

  // Process ids lie below the kernel's pid_max.
  std::ifstream in("/proc/sys/kernel/pid_max");
  win32::DWORD pidMax = 0;
  in >> pidMax;
  EXPECT_EQ(win32::OpenProcess(win32::SYNCHRONIZE, win32::FALSE, pidMax), nullptr);
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_INVALID_PARAMETER);
}

// A process this one did not start: Linux gives its end but not its code.
TEST(OtherProcess, EndIsSeenButNotItsCode) {
  win32::test::Pipe go, grandchild;
  const pid_t child = win32::test::StartChild([&] {
    const pid_t inner = win32::test::StartChild([&] { return go.Receive() == 'x' ? 3 : 1; });
    const int32_t id = inner;
    (void)!::write(grandchild.fd[1], &id, sizeof id);
    return win32::test::JoinChild(inner);
  });
  int32_t id = 0;
  ASSERT_EQ(::read(grandchild.fd[0], &id, sizeof id), static_cast<ssize_t>(sizeof id));
  win32::HANDLE process = win32::OpenProcess(win32::SYNCHRONIZE, win32::FALSE, static_cast<win32::DWORD>(id));
  ASSERT_NE(process, nullptr);
  go.Send();
  EXPECT_EQ(win32::WaitForSingleObject(process, win32::INFINITE), win32::WAIT_OBJECT_0);
  win32::DWORD code = 0;
  EXPECT_FALSE(win32::GetExitCodeProcess(process, &code));
  EXPECT_EQ(win32::GetLastError(), win32::ERROR_NOT_SUPPORTED);
  win32::CloseHandle(process);
  EXPECT_EQ(win32::test::JoinChild(child), 3);
}

}  // namespace
