/*
 * Finds the simulation file, reads it whole and turns its text into board descriptions. The path
 * comes from the environment, or else from a built-in default. The parser starts a board at each
 * bracketed heading and stores the settings below it as text, which the accessors convert only
 * when asked.
 */
#include "sim/host/simulation_file.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef VORN_DEFAULT_SIM_FILE
#define VORN_DEFAULT_SIM_FILE ""
#endif

namespace sim::host {

namespace {
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  size_t b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
}  // namespace

std::string BoardSpec::Get(const std::string& key, const std::string& fallback) const {
  auto it = settings.find(key);
  return it == settings.end() ? fallback : it->second;
}

std::string BoardSpec::FileContents(const std::string& key) const {
  const std::string name = Get(key);
  if (name.empty()) return {};
  // A relative name is taken from the board's folder. A file that can't be opened gives the same
  // empty result as an unset key.
  std::ifstream f(name.front() == '/' || folder.empty() ? name : folder + "/" + name, std::ios::binary);
  std::stringstream bytes;
  if (f) bytes << f.rdbuf();
  return bytes.str();
}

double BoardSpec::Number(const std::string& key, double fallback) const {
  auto it = settings.find(key);
  if (it == settings.end()) return fallback;
  char* end = nullptr;
  double v = std::strtod(it->second.c_str(), &end);
  // Leading digits are enough: "12.5x" gives 12.5, while "x" gives the fallback.
  return end && end != it->second.c_str() ? v : fallback;
}

std::vector<BoardSpec> ParseSimulation(const std::string& text, const std::string& folder) {
  std::vector<BoardSpec> boards;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Cuts at the first mark anywhere, so no value can contain "#" or ";".
    size_t comment = line.find_first_of("#;");
    if (comment != std::string::npos) line.resize(comment);
    line = Trim(line);
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      boards.push_back({Trim(line.substr(1, line.size() - 2)), {}, folder});
      continue;
    }
    size_t eq = line.find('=');
    // Drops settings before the first heading; a repeated key keeps its last value.
    if (eq == std::string::npos || boards.empty()) continue;
    boards.back().settings[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
  return boards;
}

std::string SimulationFilePath() {
  const char* env = std::getenv("VORN_SIM_FILE");
  return env && *env ? env : VORN_DEFAULT_SIM_FILE;
}

std::optional<std::string> ReadSimulationFile() {
  std::ifstream f(SimulationFilePath());
  if (!f) return std::nullopt;
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

}  // namespace sim::host
