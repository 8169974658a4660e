// Linked into programs that run on the simulated boards: publishes the
// CoaXPress boards of the simulation file (VORN_SIM_FILE, else the default
// file) behind the stand-in board driver before main.
#include "sim/cxp_host.h"
#include "sim/host/simulation_file.h"

namespace {
sim::CxpBoardHost* Start() {
  auto* host = new sim::CxpBoardHost;  // lives as long as the process
  for (auto& config : sim::ParseCxpSimulation(sim::host::ReadSimulationFile().value_or("")))
    host->Add(config);
  return host;
}
sim::CxpBoardHost* const host = Start();
}  // namespace
