// The simulation file: which boards exist and how each is set up. Read by the
// device host and by the stand-in driver's board hosts, so every kind of
// board comes from the same file in the same format.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim::host {

// One board section of the simulation file: its kind and its settings.
struct BoardSpec {
  std::string kind;
  std::map<std::string, std::string> settings;
  std::string folder = {};  // of the simulation file; relative file names start there
  std::string Get(const std::string& key, const std::string& fallback = "") const;
  // The bytes of the file the key names; empty when the key is absent or the
  // file cannot be read.
  std::string FileContents(const std::string& key) const;
  // The value as a number (decimal, "0x" hexadecimal or floating point), or
  // `fallback` when the key is absent or not a number.
  double Number(const std::string& key, double fallback) const;
};

// "[kind]" starts a board; "key = value" lines set its settings; '#' and ';'
// start comments. `folder` is the simulation file's.
std::vector<BoardSpec> ParseSimulation(const std::string& text, const std::string& folder = "");

// $VORN_SIM_FILE, else the default file of the tree.
std::string SimulationFilePath();
// The text of that file; none when it cannot be opened.
std::optional<std::string> ReadSimulationFile();

}  // namespace sim::host
