// A simulated CoaXPress frame-grabber board: identity and version registers,
// links with cameras, the per-camera register blocks, buffer tables and DMA
// descriptors that a DMA engine follows to write frames into host memory,
// the chunk release bitmap and lost counts, per-link device events, a camera
// UART per link, the flash with its direct registers and the mailbox with its
// QSPI command processor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kernel/bus.h"
#include "sim/cxp_camera_memory.h"
#include "sim/direct_flash.h"
#include "sim/serial_peer.h"

namespace sim {

struct CxpCameraConfig {
  bool present = true;
  uint32_t width = 1024;
  uint32_t height = 1024;
  uint32_t bytesPerPixel = 1;
  double frameRate = 100.0;     // frames per second; 0 runs as fast as the buffers allow
  bool centralLine = false;     // frames carry central-line records instead of pixels
  std::string model{};          // its model name; empty: by its kind
  uint32_t centralLineResults = 64;  // results per frame (two per record)
  // Board trigger mode 3: the lines each frame carries, frame after frame
  // (cycled); the board reports them through its valid-height queue.
  std::vector<uint32_t> validLines{};
  // Bits per sample: 8 sends bytes; 9 to 16 send every sample below 2^bits,
  // as a little-endian 16-bit word (bytesPerPixel 2 mono, 6 colour) or
  // bit-packed while the board's packed transfer is on.
  uint32_t bits = 8;
  // The frame of this number (counted from 0 at each transfer start) stops
  // half way through the descriptors of its first chunk, with a frame
  // interrupt, and is never finished: the board's position rests there until
  // the next frame begins.
  int64_t stalledFrame = -1;
};

struct CxpBoardConfig {
  uint8_t model = 0x02;         // model code, byte 3 of the version word
  uint8_t firmwareType = 1;     // 0, 1, 2, 3 or 7
  bool smallDdr = false;        // DDR variant
  uint8_t revision = 0x59;      // byte 0
  uint8_t revision2 = 0;        // byte 2
  std::string description = "CoaXPress Frame Grabber CXP";
  std::string location = "PCI bus 3, device 0, function 0";
  // Serial word 0: year, month and number in bits 31-24, 23-16 and 15-0
  // (shown "FG24110042"); word 1 all ones: the board has no second word.
  uint32_t serial[2] = {24u << 24 | 11u << 16 | 42u, 0xFFFFFFFFu};
  std::vector<CxpCameraConfig> links;  // one per link, up to eight
  std::string flashFile;        // when set, the flash is loaded from and saved to it
  FlashFaults flashFaults;
  // A board configuration file's text that a blank flash holds as the stored
  // configuration of every link's camera.
  std::string storedConfig;
  // The board's driver has no camera id to hand out.
  bool noCameraIds = false;
  // The version word (BAR 2 register 0xD8) reads all ones until the device
  // restarts: the board lost its configuration.
  bool lostConfiguration = false;

  uint32_t VersionWord() const;
};

// The camera's frame content: byte i of its image, a byte pattern with the
// frame number in the first eight bytes. The board cuts its image from the
// camera's lines at the programmed geometry (at the camera's own size the
// image is the camera's), behind the thumbnail when it makes one. Tests
// check delivered frames against it.
//
// A camera of more than 8 bits sends sample k (bytes 2k and 2k + 1) as
// (7k + 13 (k >> 12) + 1) mod 2^bits, and the eight bytes of the frame
// number in its first eight samples, one byte per sample; with the board's
// packed transfer on, the same samples bit-packed (sim/deep_samples.h).
uint8_t CxpPatternByte(uint64_t offset);
uint8_t CxpPatternByte(uint64_t offset, uint32_t bits);
// The JPEG stream the board writes for frame f of a camera when it
// compresses (JPEG quality 90 of the camera's pattern image, 8-bit grey, or
// RGB for three bytes per pixel, with the frame number in its first bytes).
std::vector<uint8_t> CxpJpegFrame(const CxpCameraConfig& camera, uint64_t frame);
// Central-line result r of frame f: the three values the camera reports.
struct CxpCentralResult {
  uint32_t first, second, third;
};
CxpCentralResult CxpCentralLineResult(uint64_t frame, uint32_t r);

class CxpBoardSim {
 public:
  static constexpr size_t kFlashSize = 32u << 20;
  // (link, event index 0..7)
  using EventSink = std::function<void(uint32_t port, uint32_t index)>;

  explicit CxpBoardSim(CxpBoardConfig config);
  ~CxpBoardSim();
  CxpBoardSim(const CxpBoardSim&) = delete;
  CxpBoardSim& operator=(const CxpBoardSim&) = delete;

  // Bus addresses of the host memory its DMA engines write into.
  kernel::DmaSpace& Dma() { return dma_; }
  // Stops the cameras and their engines for good.
  void PowerOff();
  // The device restarts: a lost configuration is loaded again.
  void Reset();
  uint32_t Resets() const;
  // The version word reads all ones from now until the next restart.
  void LoseConfiguration();

  const CxpBoardConfig& Config() const { return config_; }
  uint32_t ReadRegister(uint16_t bar, uint32_t offset);
  void WriteRegister(uint16_t bar, uint32_t offset, uint32_t value);
  void SetEventSink(EventSink sink);
  void AttachUartPeer(uint32_t port, std::shared_ptr<SerialPeer> peer);

  // Flash contents (tests read the stored image; the file is written at
  // power-off (process exit) and on SaveFlash).
  std::vector<uint8_t> FlashCopy(uint32_t address, uint32_t length);
  void SaveFlash();
  void SetFlashFaults(const FlashFaults& faults);
  bool UserImageSelected() const;
  // Frames the engine of a camera wrote, and the frames it lost.
  uint64_t FramesWritten(uint32_t cameraId) const;
  uint64_t FramesLost(uint32_t cameraId) const;
  // Descriptor words a separated-descriptor board dropped because the host
  // wrote them into its full descriptor queue.
  uint64_t DescriptorWordsLost() const;
  // The bar 2 writes the host made, in order, while recording is on (off at
  // construction; turning it on starts an empty record).
  struct RegisterWrite {
    uint32_t offset, value;
    bool operator==(const RegisterWrite&) const = default;
  };
  void RecordWrites(bool on);
  std::vector<RegisterWrite> RecordedWrites() const;
  // Link connection (bit 4 of the camera status); tests pull the cable.
  void SetLinkConnected(uint32_t port, bool connected);

 private:
  struct Camera;
  struct Uart;
  // The image geometry the host programmed for a camera's port (width,
  // height, bytes per pixel), or the camera's own where it programmed none.
  struct ImageShape {
    uint32_t width = 0, height = 0, pixelBytes = 0;
    bool operator==(const ImageShape&) const = default;
  };
  ImageShape ProgrammedShape(const Camera& cam, const CxpCameraConfig& link);
  uint32_t& Reg(uint32_t offset) { return bar2_[offset]; }
  Camera* CameraOfBlock(uint32_t offset, uint32_t* local);
  void StartTransfer(Camera& cam, uint32_t word);
  void StopTransfer(Camera& cam);
  void LayFrameOut(Camera& cam, uint32_t chunks, size_t size);
  void MeasureRate(Camera& cam, const CxpCameraConfig& link);
  double FrameClockHz() const;
  void Engine(Camera& cam);
  bool WriteFrame(Camera& cam, std::unique_lock<std::mutex>& lock);
  void Signal(uint32_t port, uint32_t index);
  void MailboxWrite(uint32_t address, uint32_t value);
  uint32_t MailboxRead(uint32_t address);
  void RunMailboxCommand();
  bool Separated() const;
  uint32_t DescriptorRegion(uint32_t id) const;
  uint32_t ListBase(uint32_t id) const;
  uint32_t TableRegister(uint32_t id) const;
  // Bar 2 offset of register `local` of a camera's block.
  uint32_t CameraOffset(uint32_t id, uint32_t local) const;
  uint32_t& CamReg(const Camera& cam, uint32_t local);

  CxpBoardConfig config_;
  mutable std::mutex lock_;
  std::unordered_map<uint32_t, uint32_t> bar2_;
  std::unordered_map<uint32_t, uint32_t> bar1_;
  uint64_t bar1Generation_ = 0;
  uint32_t descriptorQueued_ = 0;  // descriptor words not yet taken in
  uint64_t descriptorWordsLost_ = 0;
  bool recording_ = false;
  std::vector<RegisterWrite> recorded_;
  bool configurationLost_ = false;
  uint32_t resets_ = 0;
  std::vector<std::unique_ptr<Camera>> cameras_;  // by camera id
  std::vector<std::unique_ptr<Uart>> uarts_;      // by link
  std::vector<CxpCameraMemory> cameraMemories_;   // by link: the camera's memory window
  DirectFlash flash_;
  EventSink sink_;
  std::mutex sinkLock_;
  // Mailbox command processor.
  std::vector<uint32_t> command_;
  std::deque<uint32_t> response_;
  std::map<uint32_t, uint32_t> mailboxLatch_;
  kernel::DmaSpace dma_;
};

}  // namespace sim
