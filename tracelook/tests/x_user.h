// A user's keys at an X server beside the clicks of the screen session: a
// double click, key chords made by the server's test extension, so that a program gets them
// through its window system as a person's, text typed a character at a time
// (characters beyond the keyboard's through a spare key mapped to them, as
// input tools do), and the clipboard read back as any other program reads it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <chrono>
#include <climits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tracelook {

class XUser {
 public:
  explicit XUser(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (!display_ || !xtst_) throw std::runtime_error("no X server or no test extension at " + display);
    key_ = reinterpret_cast<KeyFn>(dlsym(xtst_, "XTestFakeKeyEvent"));
    button_ = reinterpret_cast<KeyFn>(dlsym(xtst_, "XTestFakeButtonEvent"));
    motion_ = reinterpret_cast<MotionFn>(dlsym(xtst_, "XTestFakeMotionEvent"));
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  }
  ~XUser() {
    for (auto& [code, sym] : mapped_) {
      KeySym none[2] = {NoSymbol, NoSymbol};
      XChangeKeyboardMapping(display_, code, 2, none, 1);
    }
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    dlclose(xtst_);
  }
  XUser(const XUser&) = delete;
  XUser& operator=(const XUser&) = delete;

  // Two clicks of the left button that the server makes one after the other,
  // however busy this process is: a double click.
  void DoubleClick(int x, int y) {
    motion_(display_, -1, x, y, 0);
    for (Bool down : {True, False, True, False}) button_(display_, 1, down, 0);
    XSync(display_, False);
  }

  // One chord: modifiers and a key by its keysym name, joined by '+'
  // ("ctrl+c", "ctrl+Insert", "alt+e", "Down", "Return").
  void Key(const std::string& chord) {
    std::vector<KeyCode> codes;
    std::stringstream parts(chord);
    for (std::string part; std::getline(parts, part, '+');) {
      const std::string name = part == "ctrl" ? "Control_L" : part == "shift" ? "Shift_L" : part == "alt" ? "Alt_L" : part;
      const KeySym sym = XStringToKeysym(name.c_str());
      const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
      if (!code) throw std::runtime_error("no key for " + name);
      codes.push_back(code);
    }
    for (KeyCode c : codes) key_(display_, c, True, 0);
    for (auto c = codes.rbegin(); c != codes.rend(); ++c) key_(display_, *c, False, 0);
    XSync(display_, False);
  }

  // Types UTF-8 text. Each character gets a spare key of its own that
  // carries its keysym, all of them before the first press: a program
  // reads the new keyboard map when it learns of the change, which may be
  // after later changes, so a key is never given another character while
  // the program may still be reading the map. The keys keep their
  // characters until the user leaves.
  void Type(const std::string& utf8) {
    std::vector<KeyCode> presses;
    for (std::size_t i = 0; i < utf8.size();) {
      const unsigned cp = NextCodePoint(utf8, i);
      const KeySym sym = cp < 0x100 ? cp : 0x01000000 | cp;
      KeyCode code = 0;
      for (auto& [k, s] : mapped_) code = s == sym ? k : code;
      if (!code) {
        code = SpareKey();
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(display_, code, 2, both, 1);
        mapped_.emplace_back(code, sym);
      }
      presses.push_back(code);
    }
    XSync(display_, False);
    for (KeyCode code : presses) {
      key_(display_, code, True, 0);
      key_(display_, code, False, 0);
    }
    XSync(display_, False);
  }

  // The text on the clipboard (the CLIPBOARD selection as UTF-8), asked of
  // its owner; empty when it holds none.
  std::string Clipboard() {
    const Atom clipboard = XInternAtom(display_, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    const Atom property = XInternAtom(display_, "TRACELOOK_TEST_CLIP", False);
    XConvertSelection(display_, clipboard, utf8, property, window_, CurrentTime);
    XFlush(display_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    XEvent event{};
    while (!XCheckTypedWindowEvent(display_, window_, SelectionNotify, &event)) {
      if (std::chrono::steady_clock::now() > until) return "<no answer from the clipboard's owner>";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (event.xselection.property == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, window_, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      text.assign(reinterpret_cast<const char*>(data), count * static_cast<unsigned long>(format / 8));
      XFree(data);
    }
    return text;
  }

 private:
  using KeyFn = int (*)(Display*, unsigned, Bool, unsigned long);
  using MotionFn = int (*)(Display*, int, int, int, unsigned long);

  static unsigned NextCodePoint(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned cp = byte(i);
    int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (more) cp &= 0x3Fu >> more;
    ++i;
    for (; more > 0 && i < s.size(); --more, ++i) cp = cp << 6 | (byte(i) & 0x3F);
    return cp;
  }

  KeyCode SpareKey() {
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(display_, &low, &high);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &per);
    KeyCode spare = 0;
    for (int code = high; code >= low && !spare; --code) {
      bool empty = true;
      for (int j = 0; j < per; ++j) empty &= map[(code - low) * per + j] == NoSymbol;
      if (empty) spare = static_cast<KeyCode>(code);
    }
    XFree(map);
    if (!spare) throw std::runtime_error("no spare key to type with");
    return spare;
  }

  Display* display_;
  void* xtst_ = nullptr;
  KeyFn key_ = nullptr, button_ = nullptr;
  MotionFn motion_ = nullptr;
  Window window_ = 0;
  std::vector<std::pair<KeyCode, KeySym>> mapped_;  // spare keys given a character
};

}  // namespace tracelook
