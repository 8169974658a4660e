// The board library's log files of this test's data folder, one after the other.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

inline std::string LibraryLog() {
  std::string text;
  const auto folder = std::filesystem::path(std::getenv("VORN_DATA_DIR")) / "Dededaz_O" / "Grabber";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    text += std::string(std::istreambuf_iterator<char>(in), {});
  }
  return text;
}

// The log once the line `marker`, which `writeMarker` logs, is in it: the
// logger writes its queue in order, so every line logged before the marker
// is in the file by then (bounded wait; the marker's absence shows).
template <class WriteMarker>
std::string LibraryLogThrough(const std::string& marker, WriteMarker writeMarker) {
  writeMarker(marker);
  std::string text;
  for (int i = 0; i < 500 && text.find(marker) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    text = LibraryLog();
  }
  return text;
}
