// CSV files of integer pairs (look-up tables, point data, bad-pixel lists)
// and of 32-column flat-field tables. A field reads as its leading number
// (blanks, an optional sign, digits; no digits give 0); reads refuse a number
// beyond 32 bits with its line number. Writes go to a temporary file that
// replaces the old one only once complete. Nothing throws.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sensorpanel {

using CsvPoint = std::pair<int, int>;  // input, output
using CsvRow = std::array<int, 32>;
inline constexpr size_t kCsvTableRows = 8320;

struct CsvResult {
  bool ok = true;
  int line = 0;       // the refused line (from 1), 0 for a file error
  std::string error;  // what went wrong, for the caller's message
};

// The pieces between delimiters; an empty piece stops the split, the rest
// keeping its delimiter ("a,,b" gives "a" and ",b").
std::vector<std::string> SplitString(std::string_view text, std::string_view delimiter);

class CCsvFile {
 public:
  explicit CCsvFile(std::string path) : path_(std::move(path)) {}
  // The list is replaced only when the whole file was read.
  CsvResult ReadPoints(std::vector<CsvPoint>* points) const;
  CsvResult WritePoints(const std::vector<CsvPoint>& points, size_t count) const;
  static CsvResult ParsePoints(std::string_view text, std::vector<CsvPoint>* points);

 private:
  std::string path_;
};

class CCsvValueFile {
 public:
  explicit CCsvValueFile(std::string path) : path_(std::move(path)) {}
  CsvResult ReadValues(std::vector<CsvRow>* rows) const;
  CsvResult WriteValues(const std::vector<CsvRow>& rows) const;
  static CsvResult ParseValues(std::string_view text, std::vector<CsvRow>* rows);

 private:
  std::string path_;
};

}  // namespace sensorpanel
