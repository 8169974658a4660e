// The firmware upgrade's estimate of the time left, as its window shows it:
// minutes and seconds of (ms + 1 s), minutes not wrapped into hours.
#pragma once

#include <cstdio>
#include <string>

namespace sensorpanel {

inline std::string RemainingTimeText(int ms) {
  const long long t = static_cast<long long>(ms) + 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", t / 60000, (t % 60000) / 1000);
  return text;
}

}  // namespace sensorpanel
