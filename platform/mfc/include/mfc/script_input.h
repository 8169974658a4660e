// Lines of the command mode that the programs' screen tests drive: bytes read
// from standard input as they arrive, handed out line by line (a CR before
// the LF is dropped).
#pragma once

#include <unistd.h>

#include <string>

namespace mfc {

class ScriptInput {
 public:
  // Reads what standard input has; false at its end or on an error.
  bool Fill() {
    char buffer[512];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
  }
  // The next complete line, false when none is there yet.
  bool Next(std::string& line) {
    const size_t end = pending_.find('\n');
    if (end == std::string::npos) return false;
    line.assign(pending_, 0, end);
    pending_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

 private:
  std::string pending_;
};

}  // namespace mfc
