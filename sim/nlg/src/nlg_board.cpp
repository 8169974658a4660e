#include "sim/nlg_board.h"

#include "sim/deep_samples.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace sim {
namespace {
constexpr uint32_t kCameraBlock = 0x100000;  // camera id K: 0x100000 × (K + 1)
constexpr uint32_t kMasterBlock = 0x10000;   // link M: 0x10000 × M

// Camera block registers.
enum : uint32_t {
  kChunksBegun = 0x00,
  kInterruptCount = 0x10,
  kControl = 0x20,
  kLights = 0x24,
  kDmaProgress = 0x30,
  kDescriptorWord = 0x40,
  kRunning = 0x44,
  kImageWidth = 0x48,   // written at the block of the master
  kPackedTransfer = 0x68,  // 1: samples of more than 8 bits go bit-packed
  kImageHeight = 0x4C,
  kMasterPort = 0x60,
  kLinePeriod = 0x74,
  kFramePeriod = 0x78,
  kChunkLayout = 0x80,  // +0 lines per chunk, +8 buffers, +12 chunks
  kCrcErrors = 0x94,
  kFrameStarts = 0xC4,
  kFrameEnds = 0xC8,
  kLostCount = 0xE4,
  kChunkStatus = 0xF0,
  kFrameList = 0xF4,
  kLineTriggers = 0x1000,  // +0 count, +4j trigger j in 4 KiB units of a chunk
};

// Link registers (master block + offset).
enum : uint32_t {
  kCameraStatus = 0x10020,
  kLinesFifo = 0x1009C,
  kIncompleteCount = 0x100A0,
};

// Board-wide registers.
enum : uint32_t {
  kFpgaVersion = 0x88,
  kTemperature = 0x8C,
  kSerialSelect = 0xC4,
  kSerialStrobe = 0xC8,
  kSerialReady = 0xCC,
  kSerialData = 0xD0,
  kFirmwareWord = 0xD8,
};

// Descriptor memory of the camera pair u = K & ~1 (BAR 1).
uint32_t PairBase(uint32_t id) { return (id & ~1u) * 0x1000000; }
uint32_t DescriptorBase(uint32_t id) { return PairBase(id) + (id & 1) * 0xFFFC00; }
uint32_t ListBase(uint32_t id) { return PairBase(id) + (id & 1) * 0x200 + 0x1FFF900; }

constexpr size_t kFifoDepth = 64;
}  // namespace

uint8_t NlgPatternByte(uint64_t offset) { return static_cast<uint8_t>(offset * 7 + (offset >> 12) * 13 + 1); }

uint8_t NlgPatternByte(uint64_t offset, uint32_t bits) {
  return bits <= 8 ? NlgPatternByte(offset) : PatternWordByte(offset, bits);
}

struct NlgBoardSim::Camera {
  uint32_t id = 0;
  std::thread thread;
  std::condition_variable wake;
  bool quit = false;
  bool running = false;
  bool busy = false;  // a frame is being written
  int64_t chunksLeft = 0;
  uint32_t buffer = 0;
  uint32_t chunkBytes = 0;
  uint32_t streamChunks = 0, streamLights = 0;
  std::array<size_t, 5> streamShape{};  // width, lines and pixel bytes of a light, its image bytes, packed
  std::vector<uint8_t> stream;  // the chunks in the order the camera sends them
  uint64_t frame = 0;
  uint64_t lost = 0;
  std::chrono::steady_clock::time_point next;
  uint32_t master = 0;
};

NlgBoardSim::NlgBoardSim(NlgBoardConfig config)
    : config_(std::move(config)), linesFifo_(4), flash_(kFlashSize, config_.flashFile, kUserAreaEnd) {
  flash_.Faults() = config_.flashFaults;
  if (config_.masters.size() > 4) config_.masters.resize(4);
  if (config_.masters.empty()) config_.masters.resize(1);
  for (uint32_t id = 0; id < 4; ++id) {
    cameras_.push_back(std::make_unique<Camera>());
    cameras_.back()->id = id;
    cameras_.back()->master = id;
  }
  for (uint32_t m = 0; m < config_.masters.size(); ++m)
    flash_.SeedConfigRecord((m + 0x1F0) * 0x10000, config_.storedConfig);
  Reg(kFirmwareWord) = config_.firmwareWord;
  Reg(kFpgaVersion) = config_.fpgaVersion;
  Reg(kTemperature) = config_.temperature;
  for (uint32_t m = 0; m < config_.masters.size(); ++m) {
    const auto& link = config_.masters[m];
    Reg(kMasterBlock * m + kCameraStatus) = link.present ? 1 : 0;
    uint32_t base = kCameraBlock * (m + 1);
    double lineRate = link.frameRate * link.height;
    Reg(base + kFramePeriod) = link.frameRate > 0 ? static_cast<uint32_t>(kClockHz / link.frameRate) : 0xFFFFFFFF;
    Reg(base + kLinePeriod) = lineRate > 0 ? static_cast<uint32_t>(kClockHz / lineRate) : 0xFFFFFFFF;
  }
}

NlgBoardSim::~NlgBoardSim() { PowerOff(); }

void NlgBoardSim::PowerOff() {
  {
    std::lock_guard g(lock_);
    for (auto& c : cameras_) {
      c->quit = true;
      c->wake.notify_all();
    }
  }
  for (auto& c : cameras_)
    if (c->thread.joinable()) c->thread.join();
  SaveFlash();  // what an update wrote outlives the process
}

void NlgBoardSim::SaveFlash() {
  std::lock_guard g(lock_);
  flash_.Save();
}

std::vector<uint8_t> NlgBoardSim::FlashCopy(uint32_t address, uint32_t length) {
  std::lock_guard g(lock_);
  return flash_.Copy(address, length);
}

void NlgBoardSim::WriteFlash(uint32_t address, const std::vector<uint8_t>& bytes) {
  std::lock_guard g(lock_);
  flash_.Store(address, bytes);
}

void NlgBoardSim::SetFlashFaults(const FlashFaults& faults) {
  std::lock_guard g(lock_);
  flash_.Faults() = faults;
}

bool NlgBoardSim::UserImageSelected() const {
  std::lock_guard g(lock_);
  return flash_.UserImageSelected();
}

void NlgBoardSim::SetEventSink(EventSink sink) {
  std::lock_guard g(sinkLock_);
  sink_ = std::move(sink);
}

void NlgBoardSim::Signal(uint32_t port, uint32_t index) {
  std::lock_guard g(sinkLock_);
  if (sink_) sink_(port, index);
}

const NlgCameraConfig& NlgBoardSim::LinkOf(const Camera& cam) const {
  return config_.masters[std::min<size_t>(cam.master, config_.masters.size() - 1)];
}

void NlgBoardSim::SetCameraPresent(uint32_t master, bool present) {
  if (master >= config_.masters.size()) return;
  std::lock_guard g(lock_);
  config_.masters[master].present = present;
  Reg(kMasterBlock * master + kCameraStatus) = present ? 1 : 0;
  for (auto& c : cameras_) c->wake.notify_all();
}

void NlgBoardSim::SetReadFault(uint32_t offset, bool fault) {
  std::lock_guard g(lock_);
  faults_[offset] = fault;
}

uint64_t NlgBoardSim::ReadsOf(uint32_t offset) const {
  std::lock_guard g(lock_);
  auto it = reads_.find(offset);
  return it == reads_.end() ? 0 : it->second;
}

void NlgBoardSim::InjectIncompleteFrame(uint32_t master) {
  {
    std::lock_guard g(lock_);
    Reg(kMasterBlock * master + kIncompleteCount) += 1;
  }
  Signal(master, 3);
}

void NlgBoardSim::InjectCrcError(uint32_t cameraId) {
  uint32_t port;
  {
    std::lock_guard g(lock_);
    Reg(kCameraBlock * (cameraId + 1) + kCrcErrors) += 1;
    port = cameras_.at(cameraId)->master;
  }
  Signal(port, 3);
}

uint64_t NlgBoardSim::FramesWritten(uint32_t id) const {
  std::lock_guard g(lock_);
  return id < cameras_.size() ? cameras_[id]->frame : 0;
}

uint64_t NlgBoardSim::FramesLost(uint32_t id) const {
  std::lock_guard g(lock_);
  return id < cameras_.size() ? cameras_[id]->lost : 0;
}

uint32_t NlgBoardSim::LastWrite(uint32_t offset) const {
  std::lock_guard g(lock_);
  auto it = writes_.find(offset);
  return it == writes_.end() ? 0 : it->second;
}

bool NlgBoardSim::TryReadRegister(uint16_t bar, uint32_t offset, uint32_t* value) {
  std::lock_guard g(lock_);
  if (bar == 2) {
    ++reads_[offset];
    if (auto it = faults_.find(offset); it != faults_.end() && it->second) return false;
  }
  *value = Read(bar, offset);
  return true;
}

uint32_t NlgBoardSim::Read(uint16_t bar, uint32_t offset) {
  if (uint32_t v; bar == 2 && flash_.ReadRegister(offset, &v)) return v;
  if (bar == 1) {
    auto it = bar1_.find(offset);
    return it == bar1_.end() ? 0 : it->second;  // the descriptor-status register reads 0: writes are done
  }
  if (offset < kCameraBlock && offset % kMasterBlock == kLinesFifo % kMasterBlock && offset >= kMasterBlock) {
    auto& fifo = linesFifo_[std::min<uint32_t>(offset / kMasterBlock - 1, 3)];
    if (fifo.empty()) return 0;
    uint32_t v = fifo.front();
    fifo.pop_front();
    return v;
  }
  if (offset >= kCameraBlock && offset < kCameraBlock * 5 && offset % kCameraBlock == kRunning) {
    auto& cam = *cameras_[offset / kCameraBlock - 1];
    return cam.running || cam.busy ? 1 : 0;
  }
  auto it = bar2_.find(offset);
  return it == bar2_.end() ? 0 : it->second;
}

void NlgBoardSim::WriteRegister(uint16_t bar, uint32_t offset, uint32_t value) {
  std::unique_lock lock(lock_);
  if (bar == 1) {
    bar1_[offset] = value;
    return;
  }
  writes_[offset] = value;
  if (offset >= kCameraBlock && offset < kCameraBlock * 5) {
    Camera& cam = *cameras_[offset / kCameraBlock - 1];
    switch (offset % kCameraBlock) {
      case kControl:
        Reg(offset) = value;
        // A stop takes effect after the frame being written; a new grab
        // waits for that frame to finish first.
        cam.running = false;
        cam.wake.notify_all();
        if (value == 0x1000000 || (value > 0x2000001 && (value & 0xFF000000) == 0x2000000)) {
          cam.wake.wait(lock, [&] { return !cam.busy; });
          StartTransfer(cam, value);
        }
        return;
      case kChunkStatus:  // a written 1 bit hands a chunk back to the board
        Reg(offset) &= ~value;
        cam.wake.notify_all();
        return;
      case kMasterPort:
        cam.master = value & 3;
        break;
      default:
        break;
    }
    Reg(offset) = value;
    return;
  }
  switch (offset) {
    case kSerialStrobe:
      Reg(kSerialData) = config_.serial[Reg(kSerialSelect) ? 1 : 0];
      Reg(kSerialReady) = 1;
      return;
    default:
      if (!flash_.WriteRegister(bar2_, offset, value)) Reg(offset) = value;
  }
}

// --- DMA engine ------------------------------------------------------------

// The camera sends chunk k as the k-th piece of the image of every light, one
// light after the other; the buffer holds the image of light i in its i-th
// part once the descriptors place the pieces. The board cuts the image of a
// light from the camera's lines of that light at the width and height the
// host programmed (the pixel's bytes are what the buffer gives each pixel):
// each line from the start of a camera line, bytes and lines beyond the
// camera's 0. At the camera's own size it is the camera's image; a buffer
// that is no whole number of bytes per pixel takes the camera's byte stream
// as it comes, or its samples bit-packed while packed transfer is on.
void NlgBoardSim::BuildStream(Camera& cam, uint32_t chunks, uint32_t lights) {
  const size_t size = size_t{cam.chunkBytes} * chunks;
  const NlgCameraConfig& link = LinkOf(cam);
  const uint32_t base = kCameraBlock * (cam.master + 1);
  const size_t width = Reg(base + kImageWidth), lines = Reg(base + kImageHeight) / lights;
  const size_t piece = cam.chunkBytes / lights, image = size / lights;
  const size_t pixelBytes = width && lines && image % (width * lines) == 0 ? image / (width * lines) : 0;
  const bool packed = link.bits > 8 && Reg(kCameraBlock * (cam.id + 1) + kPackedTransfer) == 1;
  const std::array<size_t, 5> shape{width, lines, pixelBytes, image, packed};
  if (cam.stream.size() == size && cam.streamChunks == chunks && cam.streamLights == lights && cam.streamShape == shape)
    return;
  cam.stream.resize(size);
  cam.streamChunks = chunks;
  cam.streamLights = lights;
  cam.streamShape = shape;
  const size_t line = width * pixelBytes, cameraLine = size_t{link.width} * pixelBytes;
  const size_t cameraLines = link.height / lights, cameraImage = cameraLine * cameraLines;
  // Packed: each light's image is the camera's samples of that light, bit-packed.
  std::vector<std::vector<uint8_t>> packedLights(packed ? lights : 0, std::vector<uint8_t>(image));
  const uint64_t samplesPerLight = uint64_t{image} * 8 / std::max(link.bits, 1u);
  for (size_t l = 0; l < packedLights.size(); ++l)
    PackSamples([&](uint64_t k) { return PatternSample(l * samplesPerLight + k, link.bits); }, link.bits,
                packedLights[l].data(), image);
  auto byteOf = [&](size_t light, size_t at) -> uint8_t {
    if (packed) return packedLights[light][at];
    if (!pixelBytes) return NlgPatternByte(light * image + at, link.bits);
    const size_t y = at / line, x = at % line;
    return y < cameraLines && x < cameraLine ? NlgPatternByte(light * cameraImage + y * cameraLine + x, link.bits)
                                             : 0;
  };
  for (uint32_t k = 0; k < chunks; ++k)
    for (size_t o = 0; o < cam.chunkBytes; ++o) {
      size_t light = std::min<size_t>(o / piece, lights - 1), within = o - light * piece;
      cam.stream[size_t{k} * cam.chunkBytes + o] = byteOf(light, k * piece + within);
    }
}

void NlgBoardSim::StartTransfer(Camera& cam, uint32_t word) {
  uint32_t base = kCameraBlock * (cam.id + 1);
  bool continuous = word == 0x1000000;
  uint32_t c = Reg(base + kChunkLayout + 12), n = Reg(base + kChunkLayout + 8);
  if (c == 0 || n == 0 || c * n > 32) return;
  uint32_t lb = ListBase(cam.id);
  cam.chunkBytes = ChunkBytes(ReadDescriptors(bar1_, DescriptorBase(cam.id), bar1_[lb + 4], bar1_[lb]));
  BuildStream(cam, c, std::max<uint32_t>(Reg(base + kLights), 1));
  for (uint32_t r : {kDescriptorWord, kInterruptCount, kChunksBegun, kLostCount, kFrameStarts, kFrameEnds, kDmaProgress})
    Reg(base + r) = 0;
  linesFifo_[cam.master].clear();
  cam.buffer = 0;
  cam.frame = 0;
  cam.lost = 0;
  cam.chunksLeft = continuous ? -1 : static_cast<int64_t>((word & 0xFFFFFF) - 1);
  cam.running = true;
  cam.next = std::chrono::steady_clock::now();
  if (!cam.thread.joinable()) cam.thread = std::thread([this, &cam] { Engine(cam); });
  cam.wake.notify_all();
}

void NlgBoardSim::Engine(Camera& cam) {
  std::unique_lock lock(lock_);
  while (!cam.quit) {
    if (!cam.running || !LinkOf(cam).present) {
      cam.wake.wait(lock);
      continue;
    }
    const double fps = LinkOf(cam).frameRate;
    if (fps > 0) {
      cam.wake.wait_until(lock, cam.next, [&] { return cam.quit || !cam.running; });
      if (cam.quit || !cam.running) continue;
      cam.next += std::chrono::nanoseconds(static_cast<int64_t>(1e9 / fps));
    }
    cam.busy = true;
    WriteFrame(cam, lock);
    cam.busy = false;
    cam.wake.notify_all();
    if (cam.chunksLeft == 0) cam.running = false;
  }
}

bool NlgBoardSim::WriteFrame(Camera& cam, std::unique_lock<std::mutex>& lock) {
  const uint32_t base = kCameraBlock * (cam.id + 1), port = cam.master;
  const uint32_t c = Reg(base + kChunkLayout + 12), n = Reg(base + kChunkLayout + 8);
  const uint32_t chunkLines = Reg(base + kChunkLayout);
  uint32_t mask = 0;
  for (uint32_t j = 0; j < c; ++j) mask |= 1u << (cam.buffer * c + j);
  if (Reg(base + kChunkStatus) & mask) {
    if (LinkOf(cam).frameRate <= 0) {  // paced by the buffers: wait instead of losing the frame
      cam.wake.wait_for(lock, std::chrono::milliseconds(5));
      return false;
    }
    Reg(base + kLostCount) += c;  // counted in chunks, as the chunks begun are
    Reg(base + kChunksBegun) += c;
    if (cam.chunksLeft > 0) cam.chunksLeft = std::max<int64_t>(0, cam.chunksLeft - c);
    ++cam.lost;
    lock.unlock();
    Signal(port, 0);
    lock.lock();
    return true;
  }
  // The whole frame is written under the board lock: register reads wait for
  // it, so the board never shows a chunk resting half-done while the engine
  // thread is merely descheduled (the frame job takes a 100 µs standstill
  // for data the camera abandoned).
  Reg(base + kFrameStarts) += 1;
  Reg(base + kFrameList) = cam.buffer * c;
  if (LinkOf(cam).bits > 8) {
    StampFrameNumber(cam.stream.data(), cam.stream.size(), cam.frame, LinkOf(cam).bits, cam.streamShape[4] != 0);
  } else if (cam.stream.size() >= 8) {
    std::memcpy(cam.stream.data(), &cam.frame, sizeof cam.frame);
  }
  std::vector<uint32_t> triggers;
  for (uint32_t j = 1; j <= std::min<uint32_t>(Reg(base + kLineTriggers), 31); ++j)
    triggers.push_back(Reg(base + kLineTriggers + 4 * j));
  std::sort(triggers.begin(), triggers.end());
  Signal(port, 1);
  for (uint32_t j = 0; j < c && cam.running; ++j) {
    const uint32_t l = cam.buffer * c + j;
    const uint32_t m = bar1_[ListBase(cam.id) + 8 * l];
    auto pieces = ReadDescriptors(bar1_, DescriptorBase(cam.id), bar1_[ListBase(cam.id) + 8 * l + 4], m);
    Reg(base + kChunksBegun) += 1;
    if (cam.chunksLeft > 0) --cam.chunksLeft;
    const uint8_t* src = cam.stream.data() + size_t{j} * cam.chunkBytes;
    size_t done = 0;
    for (uint32_t t : triggers) {
      if (t >= m || t <= done) continue;
      CopyDescriptors(dma_, pieces, done, t, src, cam.chunkBytes);
      done = t;
      Reg(base + kDescriptorWord) = (l & 0xFF) | t << 8;
      Reg(base + kInterruptCount) += 1;
      Signal(port, 4 + cam.id);
    }
    CopyDescriptors(dma_, pieces, done, m, src, cam.chunkBytes);
    // Within a frame the engine goes on with the next chunk at once.
    Reg(base + kDescriptorWord) = j + 1 < c ? ((l + 1) & 0xFF) : ((l & 0xFF) | m << 8);
    Reg(base + kChunkStatus) |= 1u << l;
    Reg(base + kInterruptCount) += 1;
    Reg(base + kDmaProgress) += 1;
    auto& fifo = linesFifo_[port];
    fifo.push_back((j + 1) * chunkLines);
    if (fifo.size() > kFifoDepth) fifo.pop_front();
    Signal(port, 4 + cam.id);
  }
  Reg(base + kFrameEnds) += 1;
  cam.buffer = (cam.buffer + 1) % n;
  ++cam.frame;
  return true;
}

}  // namespace sim
