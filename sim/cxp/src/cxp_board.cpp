#include "sim/cxp_board.h"
#include "sim/deep_samples.h"
#include "sim/dma_descriptors.h"

#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

namespace sim {
namespace {
constexpr uint32_t kCameraBlock = 0x100000;
constexpr uint32_t kPortBlock = 0x10000;

// Camera block registers (offsets inside the block of one camera id).
enum : uint32_t {
  kChunksBegun = 0x00,
  kInterruptCount = 0x10,
  kStartWord = 0x20,
  kDmaProgress = 0x30,
  kThumbnailCode = 0x34,  // 0 none, 1 to 4: factor 4, 8, 16, 32
  kJpegEnable = 0x3C,
  kDescriptorWord = 0x40,
  kRunning = 0x44,
  kMasterPort = 0x60,
  kScanMode = 0x64,     // 1 area scan, 0 line scan
  kPackedTransfer = 0x68,  // 1: samples of more than 8 bits go bit-packed
  kFrameRate = 0x74,    // area scan: frames per second the board measured
  kLinePeriod = 0x78,   // line scan: line period in clocks of the frame clock
  kLinkMask = 0x5C,
  kChunkLayout = 0x80,  // +0 lines per chunk, +8 buffers, +12 chunks, +16 chunk bytes
  kIncomplete = 0xA4,
  kFifoStatus = 0xC0,   // 0 while the valid-height queue holds an entry
  kValidHeight = 0xC4,  // reading takes the queue's head
  kFrameStart = 0xD0,
  kFrameEnd = 0xD4,
  kTransferStart = 0xD8,
  kTransferEnd = 0xDC,
  kLostCount = 0xE4,
  kChunkStatus = 0xF0,
  kCurrentList = 0xF4,
  kLineTriggers = 0x1000,  // +0 count, +4k descriptor index of trigger k
};

// Board-wide registers.
enum : uint32_t {
  kFpgaVersion = 0x88,
  kMailboxReset = 0x90,
  kFlashAddress = 0x94,   // also the mailbox address
  kReadStrobe = 0x9C,
  kWriteStrobe = 0xA0,
  kWriteData = 0xA4,
  kReadData = 0xB8,
  kSerialSelect = 0xC4,
  kSerialStrobe = 0xC8,
  kSerialReady = 0xCC,
  kSerialData = 0xD0,
  kVersion = 0xD8,
};

// Port registers (inside the block 0x10000 × (port + 1)).
enum : uint32_t {
  kImageWidth = 0x00,
  kImageHeight = 0x04,
  kFormatWord = 0x14,  // bit 24: line scan; bits 8..11 image type, 0..3 bit depth
  kTriggerMode = 0x140,
  kTriggerModeType0 = 0x18,
  kCameraStatus = 0x28,
  kLinkLost = 0xE8,
  kLinkWarning = 0xEC,
  kStreamCrc = 0xF0,
  kPowerState = 0x504,
  kUartTx = 0x200,      // write: one byte to the camera
  kUartRxCount = 0x204, // bytes waiting from the camera
  kUartRx = 0x208,      // read: next byte from the camera
};

// Packs two results into one 11-byte record (bit i is bit i%8 of byte i/8).
void PackRecord(uint8_t* out, const CxpCentralResult& a, const CxpCentralResult& b) {
  struct Field {
    uint32_t value, shift, width;
  } fields[] = {{a.first, 0, 13},  {a.second, 13, 23}, {a.third, 36, 8},
                {b.first, 44, 13}, {b.second, 57, 23}, {b.third, 80, 8}};
  std::memset(out, 0, 11);
  for (auto& f : fields)
    for (uint32_t i = 0; i < f.width; ++i)
      if (f.value >> i & 1) out[(f.shift + i) / 8] |= static_cast<uint8_t>(1u << ((f.shift + i) % 8));
}
}  // namespace

uint32_t CxpBoardConfig::VersionWord() const {
  uint32_t typeNibble = firmwareType == 1 ? 8 : firmwareType == 7 ? 10 : firmwareType;
  return uint32_t{model} << 24 | uint32_t{revision2} << 16 |
         (typeNibble << 12 | (smallDdr ? 2u : 0u) << 8) | revision;
}

uint8_t CxpPatternByte(uint64_t offset) {
  return static_cast<uint8_t>(offset * 7 + (offset >> 12) * 13 + 1);
}

uint8_t CxpPatternByte(uint64_t offset, uint32_t bits) {
  return bits <= 8 ? CxpPatternByte(offset) : PatternWordByte(offset, bits);
}

std::vector<uint8_t> CxpJpegFrame(const CxpCameraConfig& camera, uint64_t frame) {
  const uint32_t bpp = camera.bytesPerPixel == 3 ? 3 : 1;
  const size_t pitch = size_t{camera.width} * bpp;
  std::vector<uint8_t> raw(pitch * camera.height);
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = CxpPatternByte(i);
  std::memcpy(raw.data(), &frame, std::min<size_t>(sizeof frame, raw.size()));
  FIBITMAP* picture = FreeImage_ConvertFromRawBits(raw.data(), static_cast<int>(camera.width),
                                                   static_cast<int>(camera.height), static_cast<int>(pitch), bpp * 8,
                                                   0, 0, 0, TRUE);
  std::vector<uint8_t> stream;
  if (!picture) return stream;
  FIMEMORY* memory = FreeImage_OpenMemory();
  BYTE* data = nullptr;
  DWORD size = 0;
  if (FreeImage_SaveToMemory(FIF_JPEG, picture, memory, 90) && FreeImage_AcquireMemory(memory, &data, &size))
    stream.assign(data, data + size);
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(picture);
  return stream;
}

CxpCentralResult CxpCentralLineResult(uint64_t frame, uint32_t r) {
  return {static_cast<uint32_t>((r * 3 + frame) & 0x1FFF) | 1,
          static_cast<uint32_t>((r * 1000 + frame * 7) & 0x7FFFFF),
          static_cast<uint32_t>((r + frame) & 0xFF)};
}

struct CxpBoardSim::Camera {
  uint32_t id = 0;
  std::thread thread;
  std::condition_variable wake;
  bool quit = false;
  bool running = false;
  bool busy = false;  // the engine is writing a frame
  bool continuous = false;
  int64_t chunksLeft = 0;
  uint32_t buffer = 0;
  uint32_t chunkBytes = 0;
  std::vector<uint8_t> image;
  uint64_t frame = 0;
  uint64_t lost = 0;
  std::chrono::steady_clock::time_point next, lastFrameStart;
  std::deque<uint32_t> validHeights;  // trigger mode 3: valid lines per chunk written
  uint32_t masterPort = 0;
  // The descriptor lists as decoded from bar 1 at the generation of bar 1
  // they were read at: decoded once per set-up, not once per frame.
  uint32_t thumbFactor = 0, thumbWidth = 0, thumbPerChunk = 0;
  bool laidOut = false;  // the image holds the pattern (central-line frames overwrite it)
  uint32_t laidOutChunks = 0;  // the thumbnail parts are laid out per chunk
  bool laidOutPacked = false;
  ImageShape laidOutShape;
  uint64_t listsGeneration = ~0ull;
  std::vector<std::vector<DmaPiece>> lists;
};

struct CxpBoardSim::Uart {
  std::shared_ptr<SerialPeer> peer;
  std::deque<uint8_t> rx;
};

CxpBoardSim::CxpBoardSim(CxpBoardConfig config)
    : config_(std::move(config)), flash_(kFlashSize, config_.flashFile) {
  flash_.Faults() = config_.flashFaults;
  if (config_.links.size() > 8) config_.links.resize(8);
  for (uint32_t id = 0; id < 8; ++id) {
    cameras_.push_back(std::make_unique<Camera>());
    cameras_.back()->id = id;
    uarts_.push_back(std::make_unique<Uart>());
  }
  for (const CxpCameraConfig& link : config_.links) cameraMemories_.emplace_back(link);
  Reg(kVersion) = config_.VersionWord();
  Reg(kFpgaVersion) = 0x00020513;
  for (uint32_t p = 0; p < config_.links.size(); ++p) {
    uint32_t base = kPortBlock * (p + 1);
    Reg(base + kCameraStatus) = config_.links[p].present ? 0x10 : 0;
    Reg(base + kPowerState) = 1;
  }
  Reg(kSerialReady) = 0;
  configurationLost_ = config_.lostConfiguration;
  // Firmware type 0 keeps one record for all links, the others one sector per link.
  const size_t records = config_.firmwareType == 0 ? 1 : config_.links.size();
  for (uint32_t p = 0; p < records; ++p) flash_.SeedConfigRecord(0x1F00000 + p * 0x10000, config_.storedConfig);
}

CxpBoardSim::~CxpBoardSim() { PowerOff(); }

void CxpBoardSim::Reset() {
  std::lock_guard g(lock_);
  configurationLost_ = false;
  ++resets_;
}

void CxpBoardSim::LoseConfiguration() {
  std::lock_guard g(lock_);
  configurationLost_ = true;
}

uint32_t CxpBoardSim::Resets() const {
  std::lock_guard g(lock_);
  return resets_;
}

void CxpBoardSim::PowerOff() {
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

void CxpBoardSim::SaveFlash() {
  std::lock_guard g(lock_);
  flash_.Save();
}

void CxpBoardSim::SetFlashFaults(const FlashFaults& faults) {
  std::lock_guard g(lock_);
  flash_.Faults() = faults;
}

bool CxpBoardSim::UserImageSelected() const {
  std::lock_guard g(lock_);
  return flash_.UserImageSelected();
}

void CxpBoardSim::SetEventSink(EventSink sink) {
  std::lock_guard g(sinkLock_);
  sink_ = std::move(sink);
}

void CxpBoardSim::Signal(uint32_t port, uint32_t index) {
  std::lock_guard g(sinkLock_);
  if (sink_) sink_(port, index);
}

void CxpBoardSim::AttachUartPeer(uint32_t port, std::shared_ptr<SerialPeer> peer) {
  if (port >= uarts_.size()) return;
  peer->SetTransmit([this, port](const uint8_t* data, size_t length) {
    {
      std::lock_guard g(lock_);
      uarts_[port]->rx.insert(uarts_[port]->rx.end(), data, data + length);
    }
    Signal(port, 1);
  });
  std::lock_guard g(lock_);
  uarts_[port]->peer = std::move(peer);
}

std::vector<uint8_t> CxpBoardSim::FlashCopy(uint32_t address, uint32_t length) {
  std::lock_guard g(lock_);
  return flash_.Copy(address, length);
}

uint64_t CxpBoardSim::FramesWritten(uint32_t id) const {
  std::lock_guard g(lock_);
  return id < cameras_.size() ? cameras_[id]->frame : 0;
}

uint64_t CxpBoardSim::DescriptorWordsLost() const {
  std::lock_guard g(lock_);
  return descriptorWordsLost_;
}

uint64_t CxpBoardSim::FramesLost(uint32_t id) const {
  std::lock_guard g(lock_);
  return id < cameras_.size() ? cameras_[id]->lost : 0;
}

void CxpBoardSim::SetLinkConnected(uint32_t port, bool connected) {
  std::lock_guard g(lock_);
  uint32_t& r = Reg(kPortBlock * (port + 1) + kCameraStatus);
  r = connected ? (r | 0x10) : (r & ~0x10u);
}

bool CxpBoardSim::Separated() const {
  uint8_t t = config_.firmwareType, m = config_.model;
  return t == 2 || t == 3 || t == 7 || m == 0xC0 || m == 0xC1;
}

// Descriptor and list areas on bar 1, laid out as the board's DMA masters
// expect them for the firmware type.
uint32_t CxpBoardSim::DescriptorRegion(uint32_t id) const {
  if (Separated()) return (id & ~3u) * 0x800000;
  return config_.firmwareType == 0 ? 0 : id * 0x2000000;
}
uint32_t CxpBoardSim::ListBase(uint32_t id) const {
  if (Separated()) return (id & ~3u) * 0x800000 + (id & 3) * 0x200 + 0x1FFF900;
  return config_.firmwareType == 0 ? 0x2001000 : id * 0x2000000 + 0x1FFFF00;
}
uint32_t CxpBoardSim::TableRegister(uint32_t id) const {
  if (Separated()) return (id & ~3u) * 0x800000 + (id & 3) * 0x200 + 0x1FFF800;
  return config_.firmwareType == 0 ? 0x2000000 : id * 0x2000000 + 0x1FFFE00;
}
// Firmware type 0 boards have one camera, whose registers lie among the
// board-wide ones: (register, offset in a camera block of the other types).
constexpr std::pair<uint32_t, uint32_t> kType0CameraRegisters[] = {
    {0x00, kChunksBegun},     {0x10, kInterruptCount},   {0x20, kStartWord},       {0x30, kDmaProgress},
    {0x40, kDescriptorWord},  {0x5C, kMasterPort},       {0x60, kRunning},         {0xC0, kFifoStatus},
    {0xE4, kLostCount},       {0xF0, kChunkStatus},      {0xF4, kCurrentList},     {0x220, kChunkLayout},
    {0x224, kChunkLayout + 4}, {0x228, kChunkLayout + 8}, {0x22C, kChunkLayout + 12}, {0x230, kChunkLayout + 16},
    {0x214, kScanMode},       {0x218, kFrameRate},       {0x78, kLinePeriod},      {0x210, kPackedTransfer},
};
constexpr uint32_t kLineTriggerSlots = 127;
constexpr size_t kJpegHead = 4096;
// Separated-descriptor boards take descriptor words in through a queue of
// 127 descriptors; the host waits for the descriptor-status register (the
// words still queued) to read 0 before every 127 descriptors. Words written
// into a full queue are lost. Each status read lets the board take in more.
constexpr uint32_t kDescriptorQueueWords = 127 * 4, kDescriptorIntake = 256;
constexpr uint32_t kControlArea = 0x1FFF800, kGroupStride = 0x800000, kDescriptorStatus = kControlArea + 4;
// Table, status and list words of a group lie in its control area; every
// other bar 1 word of these boards is a descriptor word.
bool IsControlWord(uint32_t offset) {
  return offset >= kControlArea && (offset - kControlArea) % kGroupStride < 0x800;
}
constexpr uint32_t kType0Private = 0xFFF00000;

uint32_t CxpBoardSim::CameraOffset(uint32_t id, uint32_t local) const {
  if (config_.firmwareType != 0) return (id + 1) * kCameraBlock + local;
  for (auto [reg, l] : kType0CameraRegisters)
    if (l == local) return reg;
  if (local >= kLineTriggers) return local;  // the line triggers keep their offsets
  return kType0Private + local;              // counters these boards do not show
}

uint32_t& CxpBoardSim::CamReg(const Camera& cam, uint32_t local) { return Reg(CameraOffset(cam.id, local)); }

CxpBoardSim::Camera* CxpBoardSim::CameraOfBlock(uint32_t offset, uint32_t* local) {
  if (config_.firmwareType == 0) {
    for (auto [reg, l] : kType0CameraRegisters)
      if (reg == offset) {
        *local = l;
        return cameras_[0].get();
      }
    if (offset >= kLineTriggers && offset < kLineTriggers + 4 * kLineTriggerSlots) {
      *local = offset;
      return cameras_[0].get();
    }
    return nullptr;
  }
  if (offset < kCameraBlock) return nullptr;
  uint32_t id = offset / kCameraBlock - 1;
  if (id >= cameras_.size()) return nullptr;
  *local = offset % kCameraBlock;
  return cameras_[id].get();
}

void CxpBoardSim::RecordWrites(bool on) {
  std::lock_guard g(lock_);
  recording_ = on;
  recorded_.clear();
}

std::vector<CxpBoardSim::RegisterWrite> CxpBoardSim::RecordedWrites() const {
  std::lock_guard g(lock_);
  return recorded_;
}

uint32_t CxpBoardSim::ReadRegister(uint16_t bar, uint32_t offset) {
  std::lock_guard g(lock_);
  if (bar == 1) {
    if (Separated() && offset >= kDescriptorStatus && (offset - kDescriptorStatus) % kGroupStride == 0) {
      const uint32_t queued = descriptorQueued_;
      descriptorQueued_ -= std::min(descriptorQueued_, kDescriptorIntake);
      return queued;
    }
    auto it = bar1_.find(offset);
    return it == bar1_.end() ? 0 : it->second;
  }
  if (configurationLost_ && bar == 2 && offset == kVersion) return 0xFFFFFFFF;
  if (config_.model == 0x03 && offset == kReadData) return mailboxLatch_[0xB8];
  if (uint32_t v; flash_.ReadRegister(offset, &v)) return v;
  if (offset >= kPortBlock && offset < kPortBlock * 9) {
    uint32_t port = offset / kPortBlock - 1, local = offset % kPortBlock;
    if (local >= kCxpCameraWindow)
      return port < cameraMemories_.size() ? cameraMemories_[port].Read(local - kCxpCameraWindow) : 0;
    if (local == kUartRxCount) return static_cast<uint32_t>(uarts_[port]->rx.size());
    if (local == kUartRx) {
      auto& rx = uarts_[port]->rx;
      if (rx.empty()) return 0;
      uint8_t b = rx.front();
      rx.pop_front();
      return b;
    }
  }
  uint32_t local = 0;
  if (Camera* cam = CameraOfBlock(offset, &local)) {
    if (local == kRunning) return cam->running || cam->busy ? 1 : 0;
    if (local == kFifoStatus) return cam->validHeights.empty() ? 1 : 0;
    if (local == kValidHeight) {
      if (cam->validHeights.empty()) return 0;
      uint32_t h = cam->validHeights.front();
      cam->validHeights.pop_front();
      return h;
    }
  }
  auto it = bar2_.find(offset);
  return it == bar2_.end() ? 0 : it->second;
}

void CxpBoardSim::WriteRegister(uint16_t bar, uint32_t offset, uint32_t value) {
  std::unique_lock lock(lock_);
  if (bar == 1) {
    if (Separated() && !IsControlWord(offset)) {
      if (descriptorQueued_ == kDescriptorQueueWords) {
        ++descriptorWordsLost_;
        return;
      }
      ++descriptorQueued_;
    }
    bar1_[offset] = value;
    ++bar1Generation_;
    return;
  }
  if (recording_) recorded_.push_back({offset, value});
  if (offset >= kPortBlock && offset < kPortBlock * 9 && offset % kPortBlock >= kCxpCameraWindow) {
    const uint32_t port = offset / kPortBlock - 1;
    if (port < cameraMemories_.size()) cameraMemories_[port].Write(offset % kPortBlock - kCxpCameraWindow, value);
    return;
  }
  if (offset >= kPortBlock && offset < kPortBlock * 9 && offset % kPortBlock == kUartTx) {
    auto peer = uarts_[offset / kPortBlock - 1]->peer;
    lock.unlock();
    uint8_t b = static_cast<uint8_t>(value);
    if (peer) peer->Receive(&b, 1);
    return;
  }
  uint32_t local = 0;
  if (Camera* cam = CameraOfBlock(offset, &local)) {
    switch (local) {
      case kStartWord:
        Reg(offset) = value;
        // A stop takes effect after the frame being written; a new transfer
        // waits for that frame to finish first.
        if (!(value & 0x1000000) && (value & 0xFFFFFF) <= 1) {
          StopTransfer(*cam);
          return;
        }
        cam->running = false;
        cam->wake.wait(lock, [&] { return !cam->busy; });
        StartTransfer(*cam, value);
        return;
      case kChunkStatus:  // a mask of chunks handed back to the board
        Reg(offset) &= ~value;
        cam->wake.notify_all();
        return;
      case kMasterPort:
        cam->masterPort = value & 7;
        break;
      case kFrameStart: case kFrameEnd: case kTransferStart: case kTransferEnd:
        break;
      default:
        break;
    }
    Reg(offset) = value;
    return;
  }
  if (config_.model == 0x03 && offset >= kMailboxReset && offset <= kWriteData) {
    Reg(offset) = value;
    if (offset == kMailboxReset && value == 1) {
      command_.clear();
      response_.clear();
    } else if (offset == kWriteStrobe && value == 1) {
      MailboxWrite(Reg(kFlashAddress), Reg(kWriteData));
    } else if (offset == kReadStrobe && value == 1) {
      mailboxLatch_[0xB8] = MailboxRead(Reg(kFlashAddress));
    }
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

void CxpBoardSim::StartTransfer(Camera& cam, uint32_t word) {
  bool continuous = (word & 0x1000000) != 0;
  int64_t chunks = static_cast<int64_t>(word & 0xFFFFFF) - (config_.VersionWord() <= 0x2B5 ? 0 : 1);
  if (!continuous && ((word & 0x2000000) == 0 || chunks <= 0)) {
    StopTransfer(cam);
    return;
  }
  uint32_t c = CamReg(cam, kChunkLayout + 12), n = CamReg(cam, kChunkLayout + 8);
  if (c == 0 || n == 0) return;
  // The chunk size is what the descriptors of the first list cover.
  uint32_t lb = ListBase(cam.id);
  uint32_t bytes = ChunkBytes(ReadDescriptors(bar1_, DescriptorRegion(cam.id), bar1_[lb + 4], bar1_[lb]));
  cam.chunkBytes = bytes;
  LayFrameOut(cam, c, size_t{bytes} * c);
  CamReg(cam, kDescriptorWord) = 0;
  CamReg(cam, kInterruptCount) = 0;
  CamReg(cam, kChunksBegun) = 0;
  CamReg(cam, kLostCount) = 0;
  cam.buffer = 0;
  cam.frame = 0;
  cam.lost = 0;
  cam.continuous = continuous;
  cam.chunksLeft = continuous ? -1 : chunks;
  cam.running = true;
  cam.next = std::chrono::steady_clock::now();
  cam.lastFrameStart = {};
  cam.validHeights.clear();
  if (!cam.thread.joinable()) cam.thread = std::thread([this, &cam] { Engine(cam); });
  cam.wake.notify_all();
}

CxpBoardSim::ImageShape CxpBoardSim::ProgrammedShape(const Camera& cam, const CxpCameraConfig& link) {
  const uint32_t port = kPortBlock * (cam.masterPort + 1);
  const uint32_t format = Reg(port + kFormatWord);
  // The image-type field gives the channels, the bit-depth code the bytes of one.
  const uint32_t type = format >> 8 & 0xF, depth = format & 0xF;
  const uint32_t channels = type == 1 ? 1 : type == 4 ? 3 : type == 5 ? 4 : 0;
  const uint32_t component = depth == 1 ? 1 : depth >= 2 && depth <= 5 ? 2 : 0;
  const ImageShape programmed{Reg(port + kImageWidth), Reg(port + kImageHeight), channels * component};
  if (programmed.width && programmed.height && programmed.pixelBytes) return programmed;
  return {link.width, link.height, link.bytesPerPixel};
}

// The frame as the board sends it, chunk after chunk. The board cuts its
// image from the camera's lines at the width, height and pixel format the
// host programmed: each line from the start of a camera line, bytes and
// lines beyond the camera's 0; at the camera's own size it is the camera's
// image. An image of another size than the chunks hold (a packed pixel
// format) is the camera's byte stream as it comes, or its samples bit-packed
// while packed transfer is on. With thumbnails each
// chunk starts with its part of the thumbnail (every f-th pixel of every
// f-th line) followed by its part of the image.
void CxpBoardSim::LayFrameOut(Camera& cam, uint32_t c, size_t size) {
  const auto& link = config_.links.at(std::min<size_t>(cam.masterPort, config_.links.size() - 1));
  const ImageShape shape = ProgrammedShape(cam, link);
  const uint32_t code = CamReg(cam, kThumbnailCode), f = code >= 1 && code <= 4 ? 2u << code : 0;
  const size_t image = size_t{shape.width} * shape.height * shape.pixelBytes;
  const size_t thumbnail = f ? (image / f / f + 63) / 64 * 64 : 0;
  const bool thumbnails = f && shape.pixelBytes == 1 && image + thumbnail == size && thumbnail % c == 0 &&
                          image % c == 0 && shape.width % f == 0;
  const bool packed = link.bits > 8 && CamReg(cam, kPackedTransfer) == 1;
  if (cam.laidOut && cam.image.size() == size && cam.thumbFactor == (thumbnails ? f : 0) && cam.laidOutChunks == c &&
      cam.laidOutShape == shape && cam.laidOutPacked == packed)
    return;
  cam.laidOut = true;
  cam.laidOutPacked = packed;
  cam.laidOutChunks = c;
  cam.laidOutShape = shape;
  cam.image.assign(size, 0);
  cam.thumbFactor = thumbnails ? f : 0;
  cam.thumbWidth = thumbnails ? shape.width / f : 0;
  cam.thumbPerChunk = thumbnails ? static_cast<uint32_t>(thumbnail / c) : 0;
  const size_t chunk = size / c, part = chunk - cam.thumbPerChunk;
  std::vector<uint8_t> picture(part * c, 0);
  if (image == picture.size()) {
    const size_t line = size_t{shape.width} * shape.pixelBytes;
    const size_t cameraLine = size_t{link.width} * link.bytesPerPixel, copy = std::min(line, cameraLine);
    for (size_t y = 0; y < std::min<size_t>(shape.height, link.height); ++y)
      for (size_t x = 0; x < copy; ++x) picture[y * line + x] = CxpPatternByte(y * cameraLine + x, link.bits);
  } else if (packed) {
    PackSamples([&](uint64_t k) { return PatternSample(k, link.bits); }, link.bits, picture.data(), picture.size());
  } else {
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = CxpPatternByte(i, link.bits);
  }
  const size_t used = thumbnails ? size_t{shape.width / f} * (shape.height / f) : 0;
  for (uint32_t j = 0; j < c; ++j) {
    uint8_t* out = cam.image.data() + j * chunk;
    for (size_t t = 0; t < cam.thumbPerChunk; ++t) {
      const size_t k = j * cam.thumbPerChunk + t;
      out[t] = k < used ? picture[k / cam.thumbWidth * f * shape.width + k % cam.thumbWidth * f] : 0;
    }
    std::memcpy(out + cam.thumbPerChunk, picture.data() + j * part, part);
  }
}

void CxpBoardSim::StopTransfer(Camera& cam) {
  cam.running = false;
  cam.wake.notify_all();
}

void CxpBoardSim::Engine(Camera& cam) {
  std::unique_lock lock(lock_);
  while (!cam.quit) {
    if (!cam.running) {
      cam.wake.wait(lock);
      continue;
    }
    const auto& link = config_.links.at(std::min<size_t>(cam.masterPort, config_.links.size() - 1));
    if (link.frameRate > 0) {
      cam.wake.wait_until(lock, cam.next, [&] { return cam.quit || !cam.running; });
      if (cam.quit || !cam.running) continue;
      cam.next += std::chrono::nanoseconds(static_cast<int64_t>(1e9 / link.frameRate));
    }
    cam.busy = true;
    bool wrote = WriteFrame(cam, lock);
    cam.busy = false;
    cam.wake.notify_all();
    if (!wrote) cam.wake.wait_for(lock, std::chrono::milliseconds(1));
    if (cam.chunksLeft == 0) cam.running = false;
  }
}

bool CxpBoardSim::WriteFrame(Camera& cam, std::unique_lock<std::mutex>& lock) {
  uint32_t c = CamReg(cam, kChunkLayout + 12), n = CamReg(cam, kChunkLayout + 8);
  if (c == 0 || n == 0 || c * n > 32) return false;
  const auto& link = config_.links.at(std::min<size_t>(cam.masterPort, config_.links.size() - 1));
  uint32_t mask = 0;
  for (uint32_t j = 0; j < c; ++j) mask |= 1u << (cam.buffer * c + j);
  if (CamReg(cam, kChunkStatus) & mask) {
    if (link.frameRate <= 0) {  // free-running: wait for the buffer instead of losing it
      cam.wake.wait_for(lock, std::chrono::milliseconds(5));
      return true;
    }
    CamReg(cam, kLostCount) += c;  // counted in chunks, as the chunks begun are
    CamReg(cam, kChunksBegun) += c;
    if (cam.chunksLeft > 0) cam.chunksLeft = std::max<int64_t>(0, cam.chunksLeft - c);
    ++cam.lost;
    uint32_t port = cam.masterPort;
    lock.unlock();
    Signal(port, 0);
    lock.lock();
    return true;
  }
  CamReg(cam, kFrameStart) += 1;
  CamReg(cam, kTransferStart) += 1;
  MeasureRate(cam, link);
  CamReg(cam, kCurrentList) = cam.buffer * c;
  uint8_t* image = cam.image.data();
  if (link.centralLine) {
    cam.laidOut = false;
    std::memset(image, 0, cam.image.size());
    uint32_t records = link.centralLineResults / 2;
    if ((records + 4) * 11 <= cam.image.size())
      for (uint32_t r = 0; r < records; ++r)
        PackRecord(image + 11 * r, CxpCentralLineResult(cam.frame, 2 * r),
                   CxpCentralLineResult(cam.frame, 2 * r + 1));
  } else if (CamReg(cam, kJpegEnable) & 1) {
    // The compressed frame: its length in 128-byte units in the first word,
    // the stream behind the 4096-byte head, zeros up to the next unit.
    cam.laidOut = false;
    const std::vector<uint8_t> jpeg = CxpJpegFrame(link, cam.frame);
    const size_t room = cam.image.size() > kJpegHead ? cam.image.size() - kJpegHead : 0;
    const size_t n = std::min(jpeg.size(), room);
    const uint64_t units = (n + 127) / 128;
    std::memset(image, 0, cam.image.size());
    std::memcpy(image, &units, std::min(sizeof units, cam.image.size()));
    if (n) std::memcpy(image + kJpegHead, jpeg.data(), n);
  } else if (link.bits > 8) {
    StampFrameNumber(image, cam.image.size(), cam.frame, link.bits, cam.laidOutPacked);
  } else if (cam.image.size() >= cam.thumbPerChunk + 8) {
    // The frame number opens the image; the thumbnail pixels it covers follow it.
    uint8_t* first = image + cam.thumbPerChunk;
    std::memcpy(first, &cam.frame, sizeof cam.frame);
    for (uint32_t x = 0; cam.thumbFactor && x * cam.thumbFactor < 8 && x < cam.thumbPerChunk; ++x)
      image[x] = first[x * cam.thumbFactor];
  }
  // Extra line triggers: descriptor indexes inside a chunk where the board
  // reports progress before the chunk ends.
  std::vector<uint32_t> triggers;
  for (uint32_t k = 1; k <= std::min<uint32_t>(CamReg(cam, kLineTriggers), 126); ++k)
    triggers.push_back(CamReg(cam, kLineTriggers + 4 * k));
  std::sort(triggers.begin(), triggers.end());
  if (cam.listsGeneration != bar1Generation_) {
    cam.lists.assign(size_t{c} * n, {});
    for (uint32_t l = 0; l < c * n; ++l) {
      uint32_t lb = ListBase(cam.id) + 8 * l;
      cam.lists[l] = ReadDescriptors(bar1_, DescriptorRegion(cam.id), bar1_[lb + 4], bar1_[lb]);
    }
    cam.listsGeneration = bar1Generation_;
  }
  uint32_t port = cam.masterPort;
  // Trigger mode 3 ends a frame early: the lines it carries go to the
  // valid-height queue.
  const uint32_t triggerMode =
      Reg(kPortBlock * (port + 1) + (config_.firmwareType == 0 ? kTriggerModeType0 : kTriggerMode));
  const uint32_t validLines = triggerMode == 3 && !link.validLines.empty()
                                  ? link.validLines[cam.frame % link.validLines.size()]
                                  : 0;
  for (uint32_t j = 0; j < c && cam.running; ++j) {
    uint32_t l = cam.buffer * c + j;
    const std::vector<DmaPiece>& pieces = cam.lists[l];
    const uint32_t m = static_cast<uint32_t>(pieces.size());
    CamReg(cam, kChunksBegun) += 1;
    if (cam.chunksLeft > 0) --cam.chunksLeft;
    const uint8_t* src = image + size_t{j} * cam.chunkBytes;
    size_t done = 0;
    auto copyUpTo = [&](size_t end) {
      CopyDescriptors(dma_, pieces, done, end, src, cam.chunkBytes);
      done = std::max(done, std::min<size_t>(end, pieces.size()));
    };
    lock.unlock();
    if (j == 0 && c > 1 && static_cast<int64_t>(cam.frame) == link.stalledFrame) {
      copyUpTo(m / 2);
      lock.lock();
      CamReg(cam, kDescriptorWord) = (l & 0xFF) | (m / 2) << 8;
      lock.unlock();
      Signal(port, 4 + (config_.firmwareType == 7 ? cam.id / 2 : cam.id));
      lock.lock();
      cam.buffer = (cam.buffer + 1) % n;
      ++cam.frame;
      return true;
    }
    for (uint32_t t : triggers) {
      if (t >= m || t <= done) continue;
      copyUpTo(t);
      lock.lock();
      CamReg(cam, kDescriptorWord) = (l & 0xFF) | t << 8;
      if (Separated()) CamReg(cam, kInterruptCount) += 1;
      lock.unlock();
      Signal(port, 4 + (config_.firmwareType == 7 ? cam.id / 2 : cam.id));
    }
    copyUpTo(m);
    lock.lock();
    // The engine goes on to the frame's next chunk at once, as a board's DMA
    // does: the word never rests on a finished chunk of a frame still being
    // written (the library would take the frame for abandoned and read it).
    CamReg(cam, kDescriptorWord) = j + 1 < c && cam.running ? (l + 1) & 0xFF : (l & 0xFF) | m << 8;
    if (validLines) {
      // Every chunk the frame reaches: its valid lines, bit 18 on the first.
      const uint32_t h = CamReg(cam, kChunkLayout), from = j * h;
      if (j == 0 || validLines > from)
        cam.validHeights.push_back(std::min(h, validLines - std::min(validLines, from)) | (j == 0 ? 0x40000u : 0));
    }
    CamReg(cam, kChunkStatus) |= 1u << l;
    CamReg(cam, kInterruptCount) += 1;
    lock.unlock();
    Signal(port, 4 + (config_.firmwareType == 7 ? cam.id / 2 : cam.id));
    lock.lock();
  }
  CamReg(cam, kFrameEnd) += 1;
  CamReg(cam, kTransferEnd) += 1;
  cam.buffer = (cam.buffer + 1) % n;
  ++cam.frame;
  return true;
}

// The frame clock the line period counts in, by firmware.
double CxpBoardSim::FrameClockHz() const {
  const uint8_t t = config_.firmwareType, m = config_.model;
  if (t == 0) return 158e6;
  if (t == 1) return m == 0x80 || m == 0x82 ? 85e6 : 79e6;
  if (t == 2 || t == 3 || m == 0xC0 || m == 0xC1) return 160e6;
  if (t == 7) return config_.revision <= 5 ? 79e6 : 160e6;
  return 0;
}

// What the board measures at each frame start, in the mode its scan-mode
// register and format word select: frames per second for an area-scan camera
// (half of it on early firmware of type 7), the line period of a line-scan
// camera whose frames are `height` lines. When the two registers disagree
// the board measures nothing.
void CxpBoardSim::MeasureRate(Camera& cam, const CxpCameraConfig& link) {
  const auto now = std::chrono::steady_clock::now();
  double fps = link.frameRate;
  if (fps <= 0 && cam.lastFrameStart.time_since_epoch().count() && now > cam.lastFrameStart)
    fps = 1.0 / std::chrono::duration<double>(now - cam.lastFrameStart).count();
  cam.lastFrameStart = now;
  const bool area = CamReg(cam, kScanMode) == 1;
  const bool line = (Reg(kPortBlock * (cam.masterPort + 1) + kFormatWord) & 0x1000000) != 0;
  const bool halved = config_.firmwareType == 7 && config_.revision <= 5;
  CamReg(cam, kFrameRate) = area && !line ? static_cast<uint32_t>(fps / (halved ? 2 : 1) + 0.5) : 0;
  const double linesPerSecond = fps * link.height;
  CamReg(cam, kLinePeriod) =
      !area && line && linesPerSecond > 0 ? static_cast<uint32_t>(FrameClockHz() / linesPerSecond + 0.5) : 0;
}

// --- Mailbox and QSPI ------------------------------------------------------

void CxpBoardSim::MailboxWrite(uint32_t address, uint32_t value) {
  if (address > 1) return;
  command_.push_back(value);
  if (address == 1) {
    RunMailboxCommand();
    command_.clear();
  }
}

uint32_t CxpBoardSim::MailboxRead(uint32_t address) {
  switch (address) {
    case 2: return 4096;                                         // command queue space
    case 5: {
      if (response_.empty()) return 0;
      uint32_t w = response_.front();
      response_.pop_front();
      return w;
    }
    case 6: return static_cast<uint32_t>(response_.size() * 4);  // fill level in bytes
    case 8: return response_.empty() ? 0 : 1;
    default: return 0;
  }
}

void CxpBoardSim::RunMailboxCommand() {
  if (command_.empty()) return;
  uint32_t code = command_[0] & 0xFFF;
  auto header = [&](uint32_t status, uint32_t words) { response_.push_back(status | words << 12); };
  auto arg = [&](size_t i) { return i < command_.size() ? command_[i] : 0u; };
  switch (code) {
    case 0x032: header(0x81, 0); break;  // open: "already open" is the normal answer
    case 0x033:
    case 0x034: header(0, 0); break;
    case 0x038:
      if (flash_.Faults().eraseFails) {  // the erase answers an error status
        header(5, 0);
        break;
      }
      flash_.EraseSector(arg(1));
      header(0, 0);
      break;
    case 0x039: {
      size_t n = std::min<size_t>(arg(2), command_.size() > 3 ? command_.size() - 3 : 0);
      flash_.Program(arg(1), command_.data() + 3, n);
      header(0, 0);
      break;
    }
    case 0x03A: {
      uint32_t a = arg(1), n = arg(2);
      header(0, n);
      for (uint32_t i = 0; i < n; ++i, a += 4) {
        uint32_t w = 0;
        for (int b = 0; b < 4; ++b) w |= uint32_t{flash_.Byte(a + b)} << (8 * b);
        response_.push_back(w);
      }
      break;
    }
    default: header(0x3FF, 0);
  }
}

}  // namespace sim
