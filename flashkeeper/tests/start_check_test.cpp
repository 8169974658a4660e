// The start-up check of the Flashkeeper program against a real workbench
// that holds the Camera Link board, both on an X server of the test's own
// (1600 x 1000): the question is answered by keys as a user answers it. No
// leaves the workbench running, shows the refusal and ends the program with
// -1; Yes ends the workbench and the update window shows. The workbench runs
// with this test's own runtime folder, which is what its end is scoped to.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "screen_session.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/system.h"

namespace {

// Whether a workbench holds the first board of a kind (its owner mutex).
bool BoardHeld() {
  for (unsigned kind = 0; kind < 4; ++kind) {
    const std::string name = "Vorn_Board" + std::to_string(kind) + "_Index0";
    if (win32::HANDLE h = win32::OpenMutexA(win32::SYNCHRONIZE, win32::FALSE, name.c_str())) {
      win32::CloseHandle(h);
      return true;
    }
  }
  return false;
}

template <class Predicate>
bool WaitFor(Predicate done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) ::usleep(20000);
  return done();
}

// The names of the top-level windows of an X display, once per window.
std::multiset<std::string> WindowNames(const std::string& display) {
  std::multiset<std::string> names;
  FILE* p = ::popen(("xwininfo -display " + display + " -root -children 2>/dev/null").c_str(), "r");
  if (!p) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    const std::string s(line);
    const size_t open = s.find('"'), close = open == std::string::npos ? open : s.find('"', open + 1);
    if (close != std::string::npos) names.insert(s.substr(open + 1, close - open - 1));
  }
  ::pclose(p);
  return names;
}

// The first line of a command's output that holds `mark`, or empty.
std::string OutputLine(const std::string& command, const std::string& mark) {
  std::string found;
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return found;
  char line[1024];
  while (std::fgets(line, sizeof line, p))
    if (found.empty() && std::string(line).find(mark) != std::string::npos) found = line;
  ::pclose(p);
  return found;
}

// The name of the window that has the keyboard focus, or empty.
std::string FocusName(const std::string& display) {
  const std::string focus = OutputLine("xdpyinfo -display " + display, "focus:");
  const size_t at = focus.find("0x");
  if (at == std::string::npos) return {};
  const std::string id = focus.substr(at, focus.find_first_of(", \n", at) - at);
  const std::string info = OutputLine("xwininfo -display " + display + " -id " + id, "Window id:");
  const size_t open = info.find('"'), close = open == std::string::npos ? open : info.find('"', open + 1);
  return close == std::string::npos ? std::string() : info.substr(open + 1, close - open - 1);
}

// One key pressed and released as a user presses it, once the window of
// that name has the focus (the window system gives it after the window shows).
void Answer(const std::string& display, const std::string& window, unsigned long keysym) {
  ASSERT_TRUE(WaitFor([&] { return FocusName(display) == window; })) << window << " has no focus";
  screen::FakeInput input(display);
  ASSERT_TRUE(input.ok()) << "the X test extension's library or the display is missing";
  input.Key(keysym);
}
constexpr unsigned long kReturn = 0xFF0D, kEscape = 0xFF1B;

class StartCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(win32::RuntimeDirectory());
    std::ofstream(win32::RuntimeDirectory() + "/boards.sim") << "[cl]\nports = 1\nserial = none\n";
    setenv("VORN_SIM_FILE", (win32::RuntimeDirectory() + "/boards.sim").c_str(), 1);
    // Not a first start: the update window shows once the check has passed.
    win32::RegSetKeyValueA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", "Initialize", win32::REG_SZ, "1", 2);
    display_ = screen::StartXServer(xvfb_, {}, "1600x1000x24");
    ASSERT_FALSE(display_.empty());
    shots_ = std::string(getenv("VORN_BINARY_DIR")) + "/screenshots/flashkeeper";
    std::filesystem::create_directories(shots_);
    const std::string program = GRABSTUDIO;
    workbench_ = ::fork();
    if (workbench_ == 0) {
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_TRUE(WaitFor(BoardHeld)) << "the workbench holds no board";
  }
  void TearDown() override {
    for (pid_t* pid : {&updater_, &workbench_})
      if (*pid > 0) {
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, nullptr, 0);
      }
  }
  static bool Running(pid_t pid, int* status) { return ::waitpid(pid, status, WNOHANG) == 0; }

  void StartUpdater() {
    updater_ = ::fork();
    if (updater_ == 0) {
      ::setenv("DISPLAY", display_.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::setenv("QT_FONT_DPI", "96", 1);
      ::unsetenv("XDG_CURRENT_DESKTOP");
      ::execl(FLASHKEEPER, FLASHKEEPER, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  // Whether `count` windows of that name show.
  bool Shows(const std::string& name, size_t count = 1) {
    return WaitFor([&] { return WindowNames(display_).count(name) >= count; });
  }
  void Shot(const std::string& name) {
    // The window system draws after the window appears.
    ::usleep(300000);
    EXPECT_EQ(std::system(("import -display " + display_ + " -window root " + shots_ + "/" + name).c_str()), 0);
  }
  // The updater's end, with its exit status.
  int Ended() {
    int status = 0;
    EXPECT_TRUE(WaitFor([&] { return !Running(updater_, &status); }));
    updater_ = -1;
    return status;
  }

  screen::Child xvfb_;
  std::string display_, shots_;
  pid_t workbench_ = -1, updater_ = -1;
};

// The question's box carries the program's name as its title (beside the
// program's own hidden leader window of that name), the refusal "critical",
// the update window the branding's "Flashwright".
TEST_F(StartCheck, NoKeepsTheWorkbenchAndRefusesYesEndsItAndShowsTheWindow) {
  int status = 0;
  StartUpdater();
  ASSERT_TRUE(Shows("Flashkeeper", 2)) << "no question";
  Shot("start_check_question.png");
  Answer(display_, "Flashkeeper", kEscape);  // No
  ASSERT_TRUE(Shows("critical")) << "no refusal";
  Shot("start_check_refused.png");
  Answer(display_, "critical", kReturn);  // OK
  status = Ended();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);  // -1
  EXPECT_TRUE(Running(workbench_, &status));
  EXPECT_TRUE(BoardHeld());

  StartUpdater();
  ASSERT_TRUE(Shows("Flashkeeper", 2)) << "no question";
  Answer(display_, "Flashkeeper", kReturn);  // Yes, the box's default
  ASSERT_TRUE(WaitFor([&] { return !Running(workbench_, &status); })) << "the workbench still runs";
  EXPECT_TRUE(WIFSIGNALED(status));
  workbench_ = -1;
  ASSERT_TRUE(Shows("Flashwright")) << "no update window";
  EXPECT_EQ(WindowNames(display_).count("critical"), 0u);
  Shot("start_check_window.png");
  EXPECT_TRUE(Running(updater_, &status));
}

}  // namespace
