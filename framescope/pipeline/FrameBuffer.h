// The frame store: one raw frame as a board or camera delivered it (plain,
// bit-packed, YUV or 3-D coordinate samples, or central-line point records),
// its layout, and the conversion into the viewer's 8- or 16-bit images.
// The block carries 1024 spare bytes so unpacking may read a whole last group.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <vector>

// How the stored bytes are laid out.
enum FrameDataKind : uint32_t {
  kDataPlain = 0,         // 8-bit samples, or 16-bit little-endian above 8 bits
  kDataFormatPacked = 1,  // layout chosen by the pixel format (packed mono/colour, YUV, 3-D)
  kDataPackedMsb = 2,     // samples of bitDepth bits without gaps, most significant bit first
  kDataPackedLsb = 3,     // the same, least significant bit first
  kDataCentralLine = 4,   // 32-byte point records
};

// What one pixel holds.
enum PixelFormatCode : uint32_t {
  kPixelMono = 0,
  kPixelBayer = 1,
  kPixelRgb = 2,
  kPixelRgba = 3,
  kPixelBgr = 4,
  kPixelBgra = 5,
  kPixelYuyv = 6,
  kPixelUyvy = 7,
  kPixelCoord1 = 8,
  kPixelCoord2 = 9,
  kPixelCoord3 = 10,
};

// Source colour order (latched per acquisition) and the user's channel
// conversion option (set by the acquisition thread's settings, read by the
// threads that convert); each one present exchanges RGB and BGR once.
extern bool sourceIsRgbOrder;
extern std::atomic<bool> rgbConversion;

// Packed samples (kinds 1 to 3 at 10, 12 or 14 bits) widened to 16-bit
// little-endian samples in the order they came, whole groups only and none
// written past `size`; the bytes written. Nothing for layouts that pack no
// samples (plain data, YUV, coordinates, point records).
std::optional<uint64_t> unpackSamples(uint32_t kind, uint32_t bitDepth, uint32_t pixelFormat,
                                      const uint8_t* in, uint64_t inBytes, uint8_t* out,
                                      uint64_t size);

class FrameBuffer {
 public:
  static constexpr uint32_t kSpare = 1024;
  // The largest size a store holds: 4 GiB less its spare bytes.
  static constexpr uint64_t kLargest = 0xFFFFFFFFu - kSpare;

  explicit FrameBuffer(uint32_t initialSize);
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  ~FrameBuffer() { release(); }

  // A block of size + 1024 bytes (kept when the size is unchanged), filled
  // with 3; false, holding nothing, for a size above kLargest.
  bool allocate(uint64_t size);
  void release();
  uint8_t* data() { return block_.empty() ? nullptr : block_.data(); }
  uint32_t requestedSize() const { return requestedSize_; }
  uint32_t allocatedSize() const { return allocatedSize_; }
  uint32_t validSize() const { return validSize_; }

  void setFormat(uint32_t kind, uint32_t bitDepth, uint32_t pixelFormat);
  uint32_t dataKind() const { return dataKind_; }
  uint32_t bitDepth() const { return bitDepth_; }
  uint32_t pixelFormat() const { return pixelFormat_; }
  bool isRgbOrder() const { return pixelFormat_ == kPixelRgb || pixelFormat_ == kPixelRgba; }
  // Owner only, while no conversion runs (or inside its own write lock).
  void setValidSize(uint32_t bytes, uint32_t lineWidth);

  // Copies at most the block's bytes; with `clear` the block is zeroed first,
  // so a shorter frame never shows what an earlier one left behind.
  // `compressed`: the bytes are a JPEG stream, decoded on conversion.
  bool store(const void* source, uint32_t size, bool compressed, bool clear);
  bool isCompressed() const { return compressed_; }
  uint32_t payloadSize() const { return compressed_ ? validSize_ : requestedSize_; }

  // For callers that fill the block themselves.
  void lockForWrite() { lock_.lock(); }
  void unlock() { lock_.unlock(); }

  // Into a destination of `size` bytes from `offset` bytes into the block;
  // false only when there is no block. `snapshot`: the block read is kept as
  // the pixel capture's snapshot.
  bool convert(uint8_t* destination, uint64_t size, uint32_t offset, uint64_t* written = nullptr,
               bool snapshot = false);
  // The same for the board's thumbnail in front of the image: no point
  // records or JPEG, and packed samples keep their colour order.
  bool convertThumbnail(uint8_t* destination, uint64_t size, uint32_t offset,
                        uint64_t* written = nullptr);

  // While pixel capture watches the frames: a copy of the whole block as it
  // was last converted (taken by convert on the converting thread only), put
  // back when the acquisition ends on a capture so that the frame that
  // triggered stays.
  bool restoreSnapshot();
  void dropSnapshot();

 private:
  // Reads only what lies in the block from `offset` on.
  uint64_t convertLocked(uint8_t* destination, uint64_t size, uint32_t offset,
                         bool thumbnail) const;

  std::vector<uint8_t> block_;
  std::vector<uint8_t> snapshot_;
  uint32_t allocatedSize_ = 0;
  uint32_t requestedSize_ = 0;
  uint32_t validSize_ = 0;
  mutable std::shared_mutex lock_;
  uint32_t dataKind_ = kDataPlain;
  uint32_t bitDepth_ = 8;
  uint32_t pixelFormat_ = kPixelMono;
  uint32_t lineWidth_ = 0;
  bool compressed_ = false;
};
