// A program of the MFC-shaped layer in a real X server of its own, driven
// through its command mode (one command per line on standard input, named
// answer lines up to "ok"), and screenshots of the whole screen.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace screen {

// How long a program may take for one line of an answer, or to end once asked
// to: many times what a loaded two-core machine needs, well inside a case's
// time-out.
inline constexpr std::chrono::seconds kAnswerLimit{30};

// A program that stopped answering: what it was asked, and its threads' stacks.
struct NoAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Child {
  pid_t pid = -1;
  FILE* in = nullptr;   // its standard input
  FILE* out = nullptr;  // its standard output, read only through Line()
  std::string pending;  // output read past the last line returned
  std::string lock;     // a display's lock file, removed once the process has ended

  enum class Read { kLine, kEnd, kLate };
  // The next line of its output without the newline: kEnd once the output is
  // closed, kLate when no whole line came within `limit`.
  Read Line(std::string* line, std::chrono::milliseconds limit = kAnswerLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const size_t end = pending.find('\n'); end != std::string::npos) {
        *line = pending.substr(0, end);
        pending.erase(0, end + 1);
        return Read::kLine;
      }
      if (!out) return Read::kEnd;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Read::kLate;
      pollfd p{fileno(out), POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
      if (ready < 0 && errno != EINTR) return Read::kEnd;
      if (ready <= 0) continue;
      char buf[4096];
      const ssize_t n = read(fileno(out), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (pending.empty()) return Read::kEnd;
        pending += '\n';  // a last line without its newline
        continue;
      }
      pending.append(buf, static_cast<size_t>(n));
    }
  }

  // Whether it ended within `limit`; `status` gets its wait status.
  bool Ended(std::chrono::milliseconds limit, int* status = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int wstatus = 0;
    for (;;) {
      const pid_t got = waitpid(pid, &wstatus, WNOHANG);
      if (got == pid || (got < 0 && errno == ECHILD)) break;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
    if (status) *status = wstatus;
    return true;
  }

  // Its threads' stacks, for the report of a program that hangs; then it is
  // ended by SIGKILL.
  std::string StacksAndKill() {
    std::string stacks;
    if (pid <= 0) return stacks;
    const std::string cmd =
        "timeout 60 gdb -batch -nx -p " + std::to_string(pid) + " -ex 'thread apply all bt' 2>&1 </dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) stacks.append(buf, n);
      pclose(p);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return stacks;
  }

  // Ends the case: `what` got no answer. The program is killed.
  [[noreturn]] void Stuck(const std::string& what) {
    const pid_t was = pid;
    const std::string stacks = StacksAndKill();
    throw NoAnswer("program " + std::to_string(was) + " gave no answer: " + what + "\nits threads were at:\n" +
                   stacks);
  }

  // Every line it writes until it closes its output and ends, each within
  // kAnswerLimit (a program that holds on is Stuck, `what` naming the wait).
  std::vector<std::string> LinesToEnd(const std::string& what, int* status = nullptr) {
    std::vector<std::string> lines;
    std::string line;
    const std::string limit = std::to_string(kAnswerLimit.count()) + " s";
    for (Read r; (r = Line(&line)) != Read::kEnd;) {
      if (r == Read::kLate) Stuck(what + " (its output did not end within " + limit + ")");
      lines.push_back(line);
    }
    if (!Ended(kAnswerLimit, status)) Stuck(what + " (it closed its output but did not end within " + limit + ")");
    return lines;
  }

  // Ends the process (SIGTERM, SIGKILL after 10 s) and frees its lock.
  void Stop() {
    if (in) fclose(in);
    if (out) fclose(out);
    in = out = nullptr;
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (!Ended(std::chrono::seconds(10))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
      }
    }
    if (!lock.empty()) unlink(lock.c_str());
    lock.clear();
  }
  ~Child() { Stop(); }
};

// Starts argv with pipes on stdin/stdout; extra environment entries are added.
inline void Spawn(Child& c, std::vector<std::string> argv, std::vector<std::string> env) {
  // A write to a program that died fails instead of ending the test unnamed.
  signal(SIGPIPE, SIG_IGN);
  c.pending.clear();
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  c.pid = fork();
  ASSERT_GE(c.pid, 0);
  if (c.pid == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    close(toChild[1]);
    close(fromChild[0]);
    for (auto& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(toChild[0]);
  close(fromChild[1]);
  c.in = fdopen(toChild[1], "w");
  c.out = fdopen(fromChild[0], "r");
}

// Takes display n's lock file (/tmp/.X<n>-lock, the X servers' own, holding
// this process's id): false when another holds it. A lock whose process has
// ended is taken over.
inline bool LockDisplay(int n, std::string* path) {
  *path = "/tmp/.X" + std::to_string(n) + "-lock";
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd >= 0) {
      char text[16];
      const int len = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
      const bool written = write(fd, text, static_cast<size_t>(len)) == len;
      close(fd);
      if (written) return true;
      unlink(path->c_str());
      return false;
    }
    if (errno != EEXIST) return false;
    FILE* f = std::fopen(path->c_str(), "r");
    int owner = 0;
    const bool known = f && std::fscanf(f, "%d", &owner) == 1;
    if (f) std::fclose(f);
    // A lock being written (no id yet) or of a live process is held.
    if (!known || owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH) return false;
    unlink(path->c_str());
  }
  return false;
}

// Starts an X server of its own in c and returns its display (":N"), once the
// server reports it ready (-displayfd 1). The number is held by its lock file
// for as long as c lives: a server left to pick the lowest free number itself
// goes by its abstract socket, which a process in a network namespace of its
// own does not see, and two servers of one number share the socket path and
// the compiled keymap file (/var/lib/xkb/server-N.xkm). The server never
// resets: a program restarted on the same screen would otherwise connect
// while the server closes every client and compiles its keymap again.
inline std::string StartXServer(Child& c, const std::vector<std::string>& options = {},
                                 const std::string& screen = "1600x1000x24") {
  constexpr int kFirst = 100, kDisplays = 800;
  const int from = static_cast<int>(getpid()) % kDisplays;
  int failed = 0;  // servers that ended unready (a missing Xvfb ends every one)
  for (int i = 0; i < kDisplays && failed < 16; ++i) {
    const int n = kFirst + (from + i) % kDisplays;
    std::string lock;
    if (!LockDisplay(n, &lock)) continue;
    std::vector<std::string> argv{"Xvfb", ":" + std::to_string(n), "-displayfd", "1", "-noreset", "-screen", "0",
                                  screen, "-dpi", "96", "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    c.lock = lock;
    Spawn(c, argv, {});
    std::string line;
    const Child::Read r = c.Line(&line);
    if (r == Child::Read::kLine) return ":" + line;
    // A server of another kind holds the number without its lock: the next.
    c.Stop();
    if (r == Child::Read::kLate) break;
    ++failed;
  }
  ADD_FAILURE() << "Xvfb did not start";
  return {};
}

// Starts an X server of the process's own and points Qt at it; called before
// the GUI application exists.
inline void UseOwnXServer(Child& c, const std::vector<std::string>& options = {"-wr"}) {
  const std::string display = StartXServer(c, options);
  ASSERT_FALSE(display.empty());
  setenv("DISPLAY", display.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("QT_FONT_DPI", "96", 1);
}

// Input made by the X server's test extension as a user's is: the window
// system delivers it to the window under the pointer or with the focus.
class FakeInput {
 public:
  explicit FakeInput(const std::string& display)
      : x11_(dlopen("libX11.so.6", RTLD_NOW)), xtst_(dlopen("libXtst.so.6", RTLD_NOW)) {
    if (!x11_ || !xtst_) return;
    using Open = void* (*)(const char*);
    auto open = reinterpret_cast<Open>(dlsym(x11_, "XOpenDisplay"));
    display_ = open ? open(display.c_str()) : nullptr;
  }
  ~FakeInput() {
    if (display_) reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"))(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  FakeInput(const FakeInput&) = delete;
  FakeInput& operator=(const FakeInput&) = delete;
  // False when the libraries or the display are missing.
  bool ok() const { return display_ != nullptr; }

  // The pointer moved to screen point (x, y).
  void Move(int x, int y) {
    auto motion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst_, "XTestFakeMotionEvent"));
    motion(display_, -1, x, y, 0);
    reinterpret_cast<int (*)(void*, int)>(dlsym(x11_, "XSync"))(display_, 0);
  }
  void Click(int x, int y, int button) {
    Move(x, y);
    Press(reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeButtonEvent")),
          static_cast<unsigned>(button));
  }
  // Mouse button `button` pressed (down) or released, where the pointer is.
  void Button(int button, bool down) {
    reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeButtonEvent"))(
        display_, static_cast<unsigned>(button), down ? 1 : 0, 0);
    reinterpret_cast<int (*)(void*, int)>(dlsym(x11_, "XSync"))(display_, 0);
  }
  // The keysym of an X key name ("i", "Return", "Escape"); 0 for none.
  unsigned long Keysym(const char* name) {
    return reinterpret_cast<unsigned long (*)(const char*)>(dlsym(x11_, "XStringToKeysym"))(name);
  }
  // One key (an X keysym, as 0xFF0D Return) pressed and released.
  void Key(unsigned long keysym) {
    auto toCode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
    Press(reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent")),
          toCode(display_, keysym));
  }
  // A key (an X keysym, as 0xFFE1 Shift_L) held down or let go, for clicks
  // with a modifier.
  void Hold(unsigned long keysym, bool down) {
    auto toCode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
    reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"))(
        display_, toCode(display_, keysym), down ? 1 : 0, 0);
    reinterpret_cast<int (*)(void*, int)>(dlsym(x11_, "XSync"))(display_, 0);
  }

 private:
  void Press(int (*event)(void*, unsigned, int, unsigned long), unsigned code) {
    event(display_, code, 1, 0);
    event(display_, code, 0, 0);
    reinterpret_cast<int (*)(void*, int)>(dlsym(x11_, "XSync"))(display_, 0);
  }
  void* x11_;
  void* xtst_;
  void* display_ = nullptr;
};

class Session {
 public:
  // Starts the X server and the program; screenshots go to the test's folder
  // below build/testroot. Entries of `env` come after the session's own (a
  // font resolution of the case's, say).
  void Start(const std::string& testName, std::vector<std::string> argv, std::vector<std::string> env = {},
             const std::string& screen = "1600x1000x24") {
    const char* bin = std::getenv("VORN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    dir_ = std::string(bin) + "/testroot/" + testName;
    std::filesystem::create_directories(dir_);
    display_ = StartXServer(xvfb_, {}, screen);
    ASSERT_FALSE(display_.empty());
    env.insert(env.begin(), {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "QT_FONT_DPI=96"});
    env_ = env;
    Spawn(program_, std::move(argv), std::move(env));
  }

  // Sends the command that ends the program and collects every line it writes
  // until it has ended (its closing prompts, say).
  std::vector<std::string> AskLast(const std::string& cmd) {
    Send(cmd);
    std::vector<std::string> lines = program_.LinesToEnd("\"" + cmd + "\", the command that ends it");
    fclose(program_.in);
    fclose(program_.out);
    program_.in = program_.out = nullptr;
    return lines;
  }

  // Sends the command that ends the program and waits at most `seconds` for
  // it to end, reading what it writes meanwhile. False when it had not ended
  // by then (it is killed); `status` gets its wait status.
  bool EndsWithin(const std::string& cmd, int seconds, int* status = nullptr) {
    Send(cmd);
    const int fd = fileno(program_.out);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int wstatus = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        char buf[4096];
        if (read(fd, buf, sizeof buf) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ended = waitpid(program_.pid, &wstatus, WNOHANG) == program_.pid;
    }
    if (!ended) {
      kill(program_.pid, SIGKILL);
      waitpid(program_.pid, &wstatus, 0);
    }
    fclose(program_.in);
    fclose(program_.out);
    program_.in = program_.out = nullptr;
    program_.pid = -1;
    if (status) *status = wstatus;
    return ended;
  }

  // Starts the program again, on the same screen with the same environment,
  // once AskLast has seen the last one end.
  void Restart(std::vector<std::string> argv) { Spawn(program_, std::move(argv), env_); }

  // Sends a command and collects the numbers of the named lines it answers
  // with, up to "ok"; lines[name] keeps the text after the name. Commands of
  // several lines go in one write, so the program runs them one after the
  // other without waiting for the test; their answers run up to the last "ok".
  std::map<std::string, std::vector<int>> Ask(const std::string& cmd,
                                              std::map<std::string, std::string>* lines = nullptr) {
    std::map<std::string, std::vector<int>> out;
    Send(cmd);
    auto answers = 1 + std::count(cmd.begin(), cmd.end(), '\n');
    std::string line;
    for (Child::Read r; (r = program_.Line(&line)) != Child::Read::kEnd;) {
      if (r == Child::Read::kLate)
        program_.Stuck("\"" + cmd + "\" got no \"ok\" within " + std::to_string(kAnswerLimit.count()) + " s");
      std::istringstream s(line);
      std::string name;
      s >> name;
      if (name == "ok") {
        if (--answers == 0) break;
        continue;
      }
      if (lines) (*lines)[name] = line.substr(std::min(line.size(), name.size() + 1));
      int v;
      while (s >> v) out[name].push_back(v);
    }
    return out;
  }

  QImage Shot(const std::string& name) {
    std::string path = dir_ + "/" + name;
    std::string cmd = "timeout 60 import -display " + display_ + " -window root " + path;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return QImage(QString::fromStdString(path));
  }

  // Takes screenshots until the pixel shows the colour (the window system draws
  // asynchronously), at most a few seconds.
  QImage ShotUntil(const std::string& name, int x, int y, QRgb want) {
    QImage img;
    for (int i = 0; i < 50; ++i) {
      img = Shot(name);
      if (!img.isNull() && (img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return img;
  }

  // A click of mouse button `button` (1 left, 3 right) at screen point (x, y),
  // made by the X server's test extension as a user's click is: the program
  // gets it through its window system. `count` 2 is a double click.
  void Click(int x, int y, int button = 1, int count = 1);
  // The pointer moved to (x, y), no button pressed.
  void Move(int x, int y);
  // The left button pressed at (x, y), the pointer moved in steps to (toX, toY)
  // and the button released there, as a user drags.
  void Drag(int x, int y, int toX, int toY);
  // Keys pressed and released one after the other, by their X key names
  // ("i", "Return", "Escape"), as a user types them.
  void Keys(const std::vector<std::string>& names);

  const std::string& Dir() const { return dir_; }
  const std::string& Display() const { return display_; }
  // The program's process (a test may bound its resources).
  pid_t Pid() const { return program_.pid; }

 private:
  // A command on the program's input; one it no longer reads (it was killed
  // or ended) is a failure of its own.
  void Send(const std::string& cmd) {
    if (!program_.in || program_.pid <= 0) throw NoAnswer("\"" + cmd + "\" sent to a program that has ended");
    fprintf(program_.in, "%s\n", cmd.c_str());
    fflush(program_.in);
  }
  std::string dir_, display_;
  std::vector<std::string> env_;
  Child xvfb_, program_;  // the program ends before its server
};

inline void Session::Click(int x, int y, int button, int count) {
  FakeInput input(display_);
  ASSERT_TRUE(input.ok()) << "the X test extension's library or the display is missing";
  for (int i = 0; i < count; ++i) input.Click(x, y, button);
}

inline void Session::Move(int x, int y) {
  FakeInput input(display_);
  ASSERT_TRUE(input.ok()) << "the X test extension's library or the display is missing";
  input.Move(x, y);
}

inline void Session::Drag(int x, int y, int toX, int toY) {
  FakeInput input(display_);
  ASSERT_TRUE(input.ok()) << "the X test extension's library or the display is missing";
  input.Move(x, y);
  input.Button(1, true);
  constexpr int kSteps = 8;
  for (int i = 1; i <= kSteps; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the window follows move by move
    input.Move(x + (toX - x) * i / kSteps, y + (toY - y) * i / kSteps);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  input.Button(1, false);
}

inline void Session::Keys(const std::vector<std::string>& names) {
  FakeInput input(display_);
  ASSERT_TRUE(input.ok()) << "the X test extension's library or the display is missing";
  for (const std::string& name : names) {
    const unsigned long sym = input.Keysym(name.c_str());
    ASSERT_NE(sym, 0ul) << "no key " << name;
    input.Key(sym);
  }
}

inline QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b) & 0xFFFFFF; }
inline QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

}  // namespace screen
