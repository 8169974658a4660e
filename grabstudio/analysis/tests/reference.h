// Runs the tests' independent reference (numpy, csv, configparser) and reads
// its named answer lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace reference {

// A folder of the running case's own: ctest runs the cases side by side.
inline std::string Folder() {
  const char* bin = std::getenv("VORN_BINARY_DIR");
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::path(bin ? bin : ".") / "testroot" / "analysis";
  if (test) dir /= std::string(test->test_suite_name()) + "." + test->name();
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline void WriteFile(const std::string& path, const void* data, size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

// Lines of the reference's answer: the first word names the line.
inline std::multimap<std::string, std::string> Run(const std::string& arguments) {
  const char* src = std::getenv("VORN_SOURCE_DIR");
  // The system's interpreter, which has the Debian numpy package.
  const char* python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ";
  std::string cmd = python + std::string(src ? src : ".") + "/grabstudio/analysis/tests/reference.py " + arguments;
  std::multimap<std::string, std::string> lines;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << cmd;
    return lines;
  }
  std::string text;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << cmd;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    lines.emplace(line.substr(0, space), space == std::string::npos ? "" : line.substr(space + 1));
  }
  return lines;
}

inline std::vector<double> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<double> out;
  double v;
  while (in >> v) out.push_back(v);
  return out;
}

}  // namespace reference
