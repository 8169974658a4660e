// The status line's text for a command and its outcome: a camera reply, or
// one of the local outcomes " >Ok", " Set TimeOut" and " Cancel".
#pragma once

#include <string>

namespace sensorpanel {

struct CommandResult {
  std::string text;       // what the status line shows
  int state = -1;         // colour state 0 black, 1 blue, 2 red; -1 unchanged
  bool conflict = false;  // the reply was a parameter conflict (last error -3)
};

CommandResult ComposeCommandResult(const std::string& description, const std::string& reply, int language,
                                   bool showSuccess);

// Status colours as COLORREF values (0x00BBGGRR) by colour state.
inline constexpr unsigned kStatusColours[] = {0x000000, 0xFF0000, 0x0000FF};

}  // namespace sensorpanel
