// Runs the numpy / scipy reference script of these tests and gives its output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace reference {

inline std::string sourceDir() {
  const char* d = std::getenv("VORN_SOURCE_DIR");
  return d ? d : ".";
}

// A scratch folder per test case, as ctest runs the cases side by side.
inline std::filesystem::path scratch() {
  const char* d = std::getenv("VORN_DATA_DIR");
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  auto path = std::filesystem::path(d ? d : "/tmp") / name;
  std::filesystem::remove_all(path);  // nothing left from an earlier run
  std::filesystem::create_directories(path);
  return path;
}

inline std::vector<std::string> run(const std::string& arguments) {
  const std::string command =
      "/usr/bin/python3 " + sourceDir() + "/framescope/analysis/tests/reference.py " + arguments;
  std::vector<std::string> lines;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return lines;
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, p)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(pclose(p), 0) << command;
  return lines;
}

}  // namespace reference
