// A stand-in for the Camera Link driver and its board, answering the driver's
// I/O controls on its device interface, for the tests and the benchmark of
// the board family. The camera writes frames of a known pattern (every byte
// of frame f at offset i is (f + i) mod 251, frame counter in the first four
// bytes) into 1 MiB transfer blocks and signals the frame-end event.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/tarsel_abi.h"

namespace fake {

struct CameraSetup {
  uint32_t width = 256;
  uint32_t height = 64;
  uint32_t bytesPerPixel = 1;
  uint32_t periodUs = 2000;  // between frames; 0 = as fast as blocks free up
  // The pattern is written once per block position ((offset mod 251), frame
  // counter in front): the camera then costs no memory bandwidth, so that a
  // benchmark sees the library's own path.
  bool prefilled = false;
};

class FakeTarselDevice;

// One board device (one or two Camera Link ports).
class FakeTarselBoard {
 public:
  FakeTarselBoard(bool twoPorts, uint32_t blocks);
  ~FakeTarselBoard();
  struct Port;
  Port& PortAt(int port);
  void SetCamera(int port, CameraSetup setup);
  // Stops producing frames while true (a stalled camera).
  void Stall(int port, bool stalled);
  // Reports a missed transfer on the port's next frame.
  void InjectMissedTransfer(int port);
  uint32_t Register(int port, uint32_t offset);
  void SetRegister(int port, uint32_t offset, uint32_t value);
  // Register writes of a port, in order (offset, value).
  std::vector<std::pair<uint32_t, uint32_t>> Writes(int port);
  void ClearWrites(int port);
  // When the camera finished frame `id` (of the last kFrameEndSlots).
  std::chrono::steady_clock::time_point FrameEnd(int port, uint32_t id);
  static constexpr uint32_t kFrameEndSlots = 1024;

  bool twoPorts;
  uint32_t blockCount;
  std::vector<std::unique_ptr<Port>> ports;
};

// Registers the boards as devices of the driver's interface class. Call
// before the first board enumeration of the process.
void InstallBoards(const std::vector<std::shared_ptr<FakeTarselBoard>>& boards);

// Checks a frame's pattern: answers the frame counter, or -1 when a byte is wrong.
int64_t CheckFrame(const uint8_t* data, size_t size);

}  // namespace fake
