// Keys a user presses in the program's X server, one after the other, and
// the bounded wait for what they bring about.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "screen_session.h"

namespace sensorpanel::test {

// Asks until done() holds, for a generous while (10 s); false when it never did.
template <typename Fn>
bool WaitFor(Fn done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Down, then Return: the first entry of a menu just opened, or the entry after
// the chosen one of a list just dropped down.
inline void PressDownAndReturn(screen::Session& session) {
  screen::FakeInput input(session.Display());
  ASSERT_TRUE(input.ok()) << "the X test extension's library or the display is missing";
  for (unsigned long key : {0xFF54ul /* Down */, 0xFF0Dul /* Return */}) {
    input.Key(key);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the program takes each key before the next
  }
}

// Until no command of the program waits for its camera, for a generous
// while: a click meanwhile would meet the busy rule and its own command would
// give way to a notice. False when a command did not end.
inline bool Idle(screen::Session& session) {
  for (int i = 0; i < 300; ++i) {
    const std::vector<int> after = session.Ask("watched")["after"];  // enabled, busy, poll allowed
    if (after.size() == 3 && after[1] == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A click on the menu bar's "Language", then its first (Chinese) or second
// (English) entry by keys.
inline void ChooseLanguage(screen::Session& session, bool english) {
  const std::vector<int> menu = session.Ask("menurect 2")["rect"];
  ASSERT_EQ(menu.size(), 4u);
  session.Click(menu[0] + menu[2] / 2, menu[1] + menu[3] / 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the menu drops down
  if (english) {
    screen::FakeInput input(session.Display());
    input.Key(0xFF54);  // Down
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  PressDownAndReturn(session);
}

// The texts of the shown page's controls ("ctl<n> <shown> <checked> <kind> <text>").
inline std::vector<std::string> PageTexts(screen::Session& session) {
  std::map<std::string, std::string> lines;
  session.Ask("fill", &lines);
  std::vector<std::string> texts;
  for (const auto& [name, text] : lines) {
    if (name.rfind("ctl", 0) != 0) continue;
    size_t at = 0;
    for (int field = 0; field < 3 && at != std::string::npos; ++field) at = text.find(' ', at + 1);
    if (at != std::string::npos) texts.push_back(text.substr(at + 1));
  }
  return texts;
}

}  // namespace sensorpanel::test
