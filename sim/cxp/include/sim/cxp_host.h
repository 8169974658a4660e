// Simulated CoaXPress boards behind the stand-in board driver: each board is
// published under the CoaXPress device interface and reached through its
// channel files, as the board family's device layer expects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/cxp_board.h"
#include "sim/host/simulation_file.h"
#include "standin/pcie_standin.h"

namespace sim {

class CxpBackend : public standin::PcieBoardBackend {
 public:
  explicit CxpBackend(std::shared_ptr<CxpBoardSim> board) : board_(std::move(board)) {}
  uint32_t ReadRegister(uint16_t bar, uint32_t offset) override { return board_->ReadRegister(bar, offset); }
  void WriteRegister(uint16_t bar, uint32_t offset, uint32_t value) override {
    board_->WriteRegister(bar, offset, value);
  }
  void SetEventSink(std::function<void(uint32_t, uint32_t)> sink) override { board_->SetEventSink(std::move(sink)); }
  kernel::DmaSpace& Dma() override { return board_->Dma(); }
  void PowerOff() override { board_->PowerOff(); }
  void Reset() override { board_->Reset(); }
  uint32_t CameraIds() const override { return board_->Config().noCameraIds ? 0 : PortCount(); }
  CxpBoardSim& Board() const { return *board_; }
  uint32_t PortCount() const override;

 private:
  std::shared_ptr<CxpBoardSim> board_;
};

class CxpBoardHost {
 public:
  CxpBoardHost() : driver_(kCxpInterfaceGuid, "cxp") {}
  // Publishes a board; `withLocation` false leaves its interface without a
  // location (it then gets no name).
  std::shared_ptr<CxpBoardSim> Add(CxpBoardConfig config, bool withLocation = true);
  const std::vector<std::shared_ptr<CxpBoardSim>>& Boards() const { return boards_; }

 private:
  standin::PcieStandinDriver driver_;
  std::vector<std::shared_ptr<CxpBoardSim>> boards_;
};

// Reads "key = value" lines of the [cxp] sections of a simulation file into
// board configurations (model, firmware_type, revision, links, width,
// height, bytes_per_pixel, fps, central_line, flash_file, and the faults
// fault.no_camera_ids and fault.lost_configuration, 0 or 1).
std::vector<CxpBoardConfig> ParseCxpSimulation(const std::string& text);

// One [cxp] section of a simulation file as a board configuration.
CxpBoardConfig CxpConfigOf(const host::BoardSpec& section);
// The device host's "cxp" boards: a board of a section on the bus, and the
// stand-in driver that serves them.
std::unique_ptr<kernel::BusDevice> MakeCxpBusBoard(const host::BoardSpec& section);
kernel::NTSTATUS CxpStandinEntry(std::unique_ptr<kernel::Driver>* driver);

}  // namespace sim
