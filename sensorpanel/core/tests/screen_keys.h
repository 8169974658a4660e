// Keys a user presses in the program's X server, one after the other, and
// the bounded wait for what they bring about.
#pragma once

#include <chrono>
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

}  // namespace sensorpanel::test
