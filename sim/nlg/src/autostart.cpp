// Linked into programs that run on the simulated boards: publishes the
// 10-GigE Vision boards of the simulation file (VORN_SIM_FILE, else the
// default file) behind the stand-in board driver before main.
#include "sim/nlg_host.h"
#include "sim/host/simulation_file.h"

namespace {
sim::NlgBoardHost* Start() {
  auto* host = new sim::NlgBoardHost;  // lives as long as the process
  for (auto& config : sim::ParseNlgSimulation(sim::host::ReadSimulationFile().value_or("")))
    host->Add(config);
  return host;
}
sim::NlgBoardHost* const host = Start();
}  // namespace
