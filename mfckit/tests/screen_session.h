// A program of the MFC-shaped layer in a real X server of its own, driven
// through its command mode (one command per line on standard input, named
// answer lines up to "ok"), and screenshots of the whole screen.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace screen {

struct Child {
  pid_t pid = -1;
  FILE* in = nullptr;   // its standard input
  FILE* out = nullptr;  // its standard output
  ~Child() {
    if (in) fclose(in);
    if (out) fclose(out);
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Starts argv with pipes on stdin/stdout; extra environment entries are added.
inline void Spawn(Child& c, std::vector<std::string> argv, std::vector<std::string> env) {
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

// Starts an X server of its own in c and returns its display (":N"), which the
// server reports on its standard output (-displayfd 1).
inline std::string StartXServer(Child& c, const std::vector<std::string>& options = {},
                                 const std::string& screen = "1600x1000x24") {
  std::vector<std::string> argv{"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-dpi", "96", "-nolisten", "tcp"};
  argv.insert(argv.end(), options.begin(), options.end());
  Spawn(c, argv, {});
  char line[32] = {};
  if (!c.out || !fgets(line, sizeof line, c.out)) {
    ADD_FAILURE() << "Xvfb did not start";
    return {};
  }
  return ":" + std::string(line).substr(0, std::string(line).find('\n'));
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
  // below build/testroot.
  void Start(const std::string& testName, std::vector<std::string> argv, std::vector<std::string> env = {},
             const std::string& screen = "1600x1000x24") {
    const char* bin = std::getenv("VORN_BINARY_DIR");
    ASSERT_NE(bin, nullptr);
    dir_ = std::string(bin) + "/testroot/" + testName;
    std::filesystem::create_directories(dir_);
    display_ = StartXServer(xvfb_, {}, screen);
    ASSERT_FALSE(display_.empty());
    env.insert(env.end(), {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "QT_FONT_DPI=96"});
    env_ = env;
    Spawn(program_, std::move(argv), std::move(env));
  }

  // Sends the command that ends the program and collects every line it writes
  // until it has ended (its closing prompts, say).
  std::vector<std::string> AskLast(const std::string& cmd) {
    fprintf(program_.in, "%s\n", cmd.c_str());
    fflush(program_.in);
    std::vector<std::string> lines;
    char buf[512];
    while (fgets(buf, sizeof buf, program_.out)) lines.push_back(std::string(buf).substr(0, std::string(buf).find('\n')));
    fclose(program_.in);
    fclose(program_.out);
    program_.in = program_.out = nullptr;
    waitpid(program_.pid, nullptr, 0);
    program_.pid = -1;
    return lines;
  }

  // Sends the command that ends the program and waits at most `seconds` for
  // it to end, reading what it writes meanwhile. False when it had not ended
  // by then (it is killed); `status` gets its wait status.
  bool EndsWithin(const std::string& cmd, int seconds, int* status = nullptr) {
    fprintf(program_.in, "%s\n", cmd.c_str());
    fflush(program_.in);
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
    fprintf(program_.in, "%s\n", cmd.c_str());
    fflush(program_.in);
    auto answers = 1 + std::count(cmd.begin(), cmd.end(), '\n');
    char buf[512];
    while (fgets(buf, sizeof buf, program_.out)) {
      std::istringstream s(buf);
      std::string name;
      s >> name;
      if (name == "ok") {
        if (--answers == 0) break;
        continue;
      }
      if (lines) {
        std::string rest(buf);
        rest = rest.substr(std::min(rest.size(), name.size() + 1));
        (*lines)[name] = rest.substr(0, rest.find('\n'));
      }
      int v;
      while (s >> v) out[name].push_back(v);
    }
    return out;
  }

  QImage Shot(const std::string& name) {
    std::string path = dir_ + "/" + name;
    std::string cmd = "import -display " + display_ + " -window root " + path;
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
