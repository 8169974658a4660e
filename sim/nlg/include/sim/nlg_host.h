// Simulated 10-GigE Vision boards behind the stand-in board driver: each
// board is published under the 10-GigE Vision device interface and reached
// through its channel files, as the board family's device layer expects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/nlg_board.h"
#include "sim/host/simulation_file.h"
#include "standin/pcie_standin.h"

namespace sim {

class NlgBackend : public standin::PcieBoardBackend {
 public:
  explicit NlgBackend(std::shared_ptr<NlgBoardSim> board) : board_(std::move(board)) {}
  uint32_t ReadRegister(uint16_t bar, uint32_t offset) override {
    uint32_t v = 0xFFFFFFFF;
    board_->TryReadRegister(bar, offset, &v);
    return v;
  }
  bool TryReadRegister(uint16_t bar, uint32_t offset, uint32_t* value) override {
    return board_->TryReadRegister(bar, offset, value);
  }
  void WriteRegister(uint16_t bar, uint32_t offset, uint32_t value) override {
    board_->WriteRegister(bar, offset, value);
  }
  void SetEventSink(std::function<void(uint32_t, uint32_t)> sink) override { board_->SetEventSink(std::move(sink)); }
  kernel::DmaSpace& Dma() override { return board_->Dma(); }
  void PowerOff() override { board_->PowerOff(); }
  NlgBoardSim& Board() const { return *board_; }
  uint32_t PortCount() const override { return 4; }

 private:
  std::shared_ptr<NlgBoardSim> board_;
};

class NlgBoardHost {
 public:
  NlgBoardHost() : driver_(kNlgInterfaceGuid, "nlg") {}
  // Publishes a board; `withLocation` false leaves its interface without a
  // location (it then gets no name).
  std::shared_ptr<NlgBoardSim> Add(NlgBoardConfig config, bool withLocation = true);
  const std::vector<std::shared_ptr<NlgBoardSim>>& Boards() const { return boards_; }
  // Segment size of the bus address lists the stand-in driver hands out.
  void SetSegmentSize(uint32_t bytes) { driver_.SetSegmentSize(bytes); }
  standin::PcieStandinDriver& Driver() { return driver_; }

 private:
  standin::PcieStandinDriver driver_;
  std::vector<std::shared_ptr<NlgBoardSim>> boards_;
};

// Reads "key = value" lines of the [nlg] sections of a simulation file into
// board configurations (masters, width, height, fps, firmware_word,
// description, location, flash_file; "masterN.key" for one link only).
std::vector<NlgBoardConfig> ParseNlgSimulation(const std::string& text);

// One [nlg] section of a simulation file as a board configuration.
NlgBoardConfig NlgConfigOf(const host::BoardSpec& section);
// The device host's "nlg" boards: a board of a section on the bus, and the
// stand-in driver that serves them.
std::unique_ptr<kernel::BusDevice> MakeNlgBusBoard(const host::BoardSpec& section);
kernel::NTSTATUS NlgStandinEntry(std::unique_ptr<kernel::Driver>* driver);

}  // namespace sim
