// The installation of the built system on this machine: the folder layout the
// programs look into (links to the built files) and the registry values an
// installer writes. The folder carries a record of what the step wrote, so a
// second run updates only its own values, and a removal takes away only what
// the step made.
#pragma once

#include <string>
#include <vector>

namespace vorn::installation {

struct Options {
  std::string root;   // installation folder; empty: "<program files>/Vorn"
  bool force = false;  // replace values and a folder that another hand set
};

// What a run did, one line each ("set ...", "kept ...", "left ...").
struct Report {
  std::vector<std::string> lines;
  bool refused = false;  // a value or the folder was left as someone else set it
  bool failed = false;   // a file or a registry write failed
};

// The default installation folder: "Vorn" below the layer's program files.
std::string DefaultRoot();

Report Install(const Options& options);
// Removes the installation folder (only one this step made) and those registry
// values that still hold what the step wrote.
Report Remove(const Options& options);

}  // namespace vorn::installation
