/*
 * Writes integer point lists to a small CSV text file and reads them back. The writer puts out two
 * title lines and then the points; the reader loads the file's bytes and hands them to the parser,
 * which checks both titles before it collects points. Both sides open the file in binary mode, so
 * the line ends are handled here and not by the runtime.
 */
#include "PointFile.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Lines are split at '\n' alone, so the '\r' of a CR LF end is still attached and is dropped
  // here.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

int number(std::string_view part) {
  part = trim(part);
  // std::from_chars rejects a leading plus sign, so it is removed first.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The whole part must be used up: "12" gives 12, but "12a", an empty part or a value beyond int
  // gives 0.
  return error == std::errc() && end == part.data() + part.size() ? value : 0;
}

}  // namespace

bool writePointFile(const std::string& path, const PointList& points) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) return false;
  bool ok = std::fputs("comment line\r\ninput,output\r\n", file.get()) >= 0;
  for (const auto& [x, y] : points) ok = ok && std::fprintf(file.get(), "%d,%d\r\n", x, y) > 0;
  // Buffered output may fail only when it is flushed, so the result is taken before the handle
  // closes.
  return std::fflush(file.get()) == 0 && ok;
}

PointList parsePointFile(std::string_view text) {
  PointList points;
  int line = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view current = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line;
    if (line == 1 && current.find("comment line") == std::string_view::npos) return {};
    if (line == 2 && current.find("input,output") == std::string_view::npos) return {};
    if (line <= 2) continue;
    const size_t comma = current.find(',');
    if (comma == std::string_view::npos) continue;
    const std::string_view rest = current.substr(comma + 1);
    // A third comma and what follows it are ignored: "3,4,9" gives the point (3,4).
    points.emplace_back(number(current.substr(0, comma)), number(rest.substr(0, rest.find(','))));
  }
  return points;
}

PointList readPointFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return parsePointFile(text);
}
