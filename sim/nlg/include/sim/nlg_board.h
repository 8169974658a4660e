// A simulated 10-GigE Vision frame-grabber board: up to four camera links
// (masters), each with a camera that can be unplugged and plugged in again;
// per-camera register blocks with frame counters, the acquisition control,
// the chunk release bitmap and the line and frame period registers at the
// board's 156.25 MHz clock; descriptor memory shared by a pair of cameras,
// which the DMA engine follows to write frames into host memory in chunks,
// with line triggers inside a chunk and a lines FIFO per link; and the flash
// with its direct registers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kernel/bus.h"
#include "sim/direct_flash.h"
#include "sim/dma_descriptors.h"

namespace sim {

struct NlgCameraConfig {
  bool present = true;
  uint32_t width = 1024;
  uint32_t height = 1024;
  double frameRate = 100.0;  // frames per second; 0 runs as fast as the buffers allow
  // Bits per sample: 8 sends bytes; 9 to 16 send every sample below 2^bits,
  // as a little-endian 16-bit word or bit-packed while packed transfer is on.
  uint32_t bits = 8;
};

struct NlgBoardConfig {
  uint32_t firmwareWord = 0x01000215;  // register 0xD8; the top byte is the firmware type
  uint32_t fpgaVersion = 0x00001234;   // register 0x88
  uint32_t temperature = 1024;         // register 0x8C
  // Serial number words (register 0xD0): eight characters, the first four in
  // word 1, each word's from its top byte down ("25010011").
  uint32_t serial[2] = {0x30303131, 0x32353031};
  std::string description = "10GigEVision Frame Grabber";
  std::string location = "PCI bus 7, device 0, function 0";
  std::vector<NlgCameraConfig> masters;  // one per link, up to four
  std::string flashFile;                 // when set, the flash is loaded from and saved to it
  FlashFaults flashFaults;
  // A board configuration file's text that a blank flash holds as the stored
  // configuration of every link's camera.
  std::string storedConfig;
};

// The camera's frame content: the image of every light is a byte pattern
// over the camera's lines of that light, with the frame number in the
// buffer's first eight bytes. The board cuts its images from the camera's
// lines at the programmed width and height; at the camera's own size they
// are the camera's.
//
// A camera of more than 8 bits sends sample k of that stream (bytes 2k and
// 2k + 1) as (7k + 13 (k >> 12) + 1) mod 2^bits, and the eight bytes of the
// frame number in the buffer's first eight samples, one byte per sample;
// with the board's packed transfer on, each light's image holds its samples
// bit-packed (sim/deep_samples.h).
uint8_t NlgPatternByte(uint64_t offset);
uint8_t NlgPatternByte(uint64_t offset, uint32_t bits);

class NlgBoardSim {
 public:
  static constexpr size_t kFlashSize = 32u << 20;
  static constexpr uint32_t kUserAreaEnd = 0x1A00000;
  static constexpr double kClockHz = 156250000.0;
  using EventSink = std::function<void(uint32_t port, uint32_t index)>;

  explicit NlgBoardSim(NlgBoardConfig config);
  ~NlgBoardSim();
  NlgBoardSim(const NlgBoardSim&) = delete;
  NlgBoardSim& operator=(const NlgBoardSim&) = delete;

  // Bus addresses of the host memory its DMA engines write into.
  kernel::DmaSpace& Dma() { return dma_; }
  // Stops the cameras and their engines for good.
  void PowerOff();

  // Camera status register of a link.
  static constexpr uint32_t CameraStatusRegister(uint32_t master) { return 0x10000 * master + 0x10020; }

  const NlgBoardConfig& Config() const { return config_; }
  bool TryReadRegister(uint16_t bar, uint32_t offset, uint32_t* value);
  void WriteRegister(uint16_t bar, uint32_t offset, uint32_t value);
  void SetEventSink(EventSink sink);

  // Pulls out or plugs in the camera of a link.
  void SetCameraPresent(uint32_t master, bool present);
  // While set, reads of the BAR 2 register at `offset` are not answered.
  void SetReadFault(uint32_t offset, bool fault);
  // Reads of a BAR 2 register, answered or not, and the last value written
  // to one (registers such as the chunk release keep no written value).
  uint64_t ReadsOf(uint32_t offset) const;
  uint32_t LastWrite(uint32_t offset) const;
  // The camera of a link sends a frame with missing packets / a CRC error.
  void InjectIncompleteFrame(uint32_t master);
  void InjectCrcError(uint32_t cameraId);

  uint64_t FramesWritten(uint32_t cameraId) const;
  uint64_t FramesLost(uint32_t cameraId) const;
  std::vector<uint8_t> FlashCopy(uint32_t address, uint32_t length);
  void WriteFlash(uint32_t address, const std::vector<uint8_t>& bytes);
  void SaveFlash();
  void SetFlashFaults(const FlashFaults& faults);
  bool UserImageSelected() const;

 private:
  struct Camera;
  uint32_t& Reg(uint32_t offset) { return bar2_[offset]; }
  uint32_t Read(uint16_t bar, uint32_t offset);
  void StartTransfer(Camera& cam, uint32_t word);
  void Engine(Camera& cam);
  bool WriteFrame(Camera& cam, std::unique_lock<std::mutex>& lock);
  void BuildStream(Camera& cam, uint32_t chunks, uint32_t lights);
  void Signal(uint32_t port, uint32_t index);
  const NlgCameraConfig& LinkOf(const Camera& cam) const;

  NlgBoardConfig config_;
  mutable std::mutex lock_;
  std::unordered_map<uint32_t, uint32_t> bar2_;
  DescriptorMemory bar1_;
  std::vector<std::unique_ptr<Camera>> cameras_;  // by camera id
  std::vector<std::deque<uint32_t>> linesFifo_;   // by link
  std::unordered_map<uint32_t, bool> faults_;
  std::unordered_map<uint32_t, uint64_t> reads_;
  std::unordered_map<uint32_t, uint32_t> writes_;
  DirectFlash flash_;
  EventSink sink_;
  std::mutex sinkLock_;
  kernel::DmaSpace dma_;
};

}  // namespace sim
