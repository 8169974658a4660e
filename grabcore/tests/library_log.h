// The board library's log files of this test's data folder, one after the other.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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
