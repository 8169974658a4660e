// Linked into programs that run on the simulated boards: publishes the
// 10-GigE Vision boards of the simulation file (VORN_SIM_FILE, else the
// default file) behind the stand-in board driver before main.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/nlg_host.h"

#ifndef VORN_DEFAULT_SIM_FILE
#define VORN_DEFAULT_SIM_FILE ""
#endif

namespace {
sim::NlgBoardHost* Start() {
  const char* env = std::getenv("VORN_SIM_FILE");
  std::ifstream f(env && *env ? env : VORN_DEFAULT_SIM_FILE);
  std::stringstream text;
  text << f.rdbuf();
  auto* host = new sim::NlgBoardHost;  // lives as long as the process
  for (auto& config : sim::ParseNlgSimulation(text.str())) host->Add(config);
  return host;
}
sim::NlgBoardHost* const host = Start();
}  // namespace
