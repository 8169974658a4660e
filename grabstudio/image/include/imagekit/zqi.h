// The raw image file: ".zqi" (a 44-byte header, then the pixels) and ".raw"
// (the pixels alone). Shared by the workbench and the viewer, which exchange
// these files; nothing here depends on either program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace imagekit {

// Eleven little-endian 32-bit words at file offset 0; the data follows at 44.
struct ZqiHeader {
  uint32_t headerSize;       // 44
  uint32_t magic;            // the bytes "00ZQ"
  uint32_t channelsAndBits;  // (channels << 16) + stored bits per sample
  uint32_t sourceBitDepth;   // significant bits of a source sample
  uint32_t channelLayout;    // 0 one channel, 1 three, 2 four
  uint32_t dataKind;
  uint32_t dataSize;
  uint32_t colourOrderFlag;
  uint32_t reserved;
  uint32_t width;
  uint32_t height;
};
static_assert(sizeof(ZqiHeader) == 44);
static_assert(offsetof(ZqiHeader, channelsAndBits) == 8);
static_assert(offsetof(ZqiHeader, width) == 36 && offsetof(ZqiHeader, height) == 40);

inline constexpr uint32_t kZqiHeaderSize = 44;
// "00ZQ" as it lies in the file, read as a little-endian word.
inline constexpr uint32_t kZqiMagic = 0x515A3030;

// Channel layout code of the header: 0 for one channel, 1 for three, 2 for four.
uint32_t ZqiChannelLayout(int channels);

// The header of an image of plain samples; the other words are the caller's.
ZqiHeader MakeZqiHeader(int width, int height, int bits, int channels);

// The 44 header bytes as they lie on disk, and back.
void EncodeZqiHeader(const ZqiHeader& header, uint8_t out[kZqiHeaderSize]);
ZqiHeader DecodeZqiHeader(const uint8_t in[kZqiHeaderSize]);

// What a reader takes from a ".zqi" header: channels (word 2 shifted right
// by 16, arithmetic), stored bits (its low 16 bits), width and height. The
// magic and the other words are not examined.
struct ZqiGeometry {
  int width = 0;
  int height = 0;
  int bits = 0;
  int channels = 0;
  uint64_t dataSize = 0;
};
ZqiGeometry ZqiHeaderGeometry(const ZqiHeader& header);

enum class ZqiError {
  kNone,
  kSizeMismatch,   // the file is not exactly header plus the data the header promises
  kSampleBits,     // stored bits other than 8 and 16
  kChannels,       // a channel count other than 1, 3 and 4
  kEmptyGeometry,  // a width or height below 1 (or past 2^31 - 1)
};

// How the data section is sized: the workbench takes exactly the header's
// (bits >> 3) x width x height x channels bytes; the viewer everything after
// the header (packed, YUV and compressed frames hold other sizes).
enum class ZqiData { kExact, kAfterHeader };

// The one check of a ".zqi" header, for every reader: refuses the sample
// sizes, channel counts and empty geometries no reader can show, then the
// data rule; on success the geometry with its data size.
ZqiError CheckZqiHeader(const ZqiHeader& header, uint64_t fileSize, ZqiData rule, ZqiGeometry* geometry);

// What a refusal says, in English or in Chinese; empty for kNone and for a
// size mismatch, which is refused without a word.
const char* ZqiErrorText(ZqiError error, bool chinese);

// One open raw image file: the stream and whether it has no header, which
// decides whether data offsets count from 0 or from 44.
class RawImageFile {
 public:
  RawImageFile() = default;
  RawImageFile(const RawImageFile&) = delete;
  RawImageFile& operator=(const RawImageFile&) = delete;
  ~RawImageFile() { close(); }

  bool open(const std::string& path, const char* mode, bool headerless);
  bool close();
  bool isOpen() const { return stream_ != nullptr; }
  bool headerless() const { return headerless_; }

  // 64-bit size of the file, -1 when not open; leaves the position at the end.
  int64_t fileSize();
  // Headerless: true at once. Otherwise the 44 bytes at offset 0.
  bool readHeader(uint8_t buffer[kZqiHeaderSize]);
  bool writeHeader(const ZqiHeader& header);
  // Reads length bytes at the data offset; bytes the file does not hold read
  // as zeros. False when fewer than the available bytes arrived.
  bool readData(void* buffer, uint64_t length, uint64_t offset);
  // Writes the data from the data start in pieces of at most 100 MiB; true
  // only when every byte was written.
  bool writeData(const void* data, uint64_t length);

  static constexpr uint64_t kWritePiece = 104857600;

 private:
  uint64_t DataStart() const { return headerless_ ? 0 : kZqiHeaderSize; }

  std::FILE* stream_ = nullptr;
  bool headerless_ = false;
};

}  // namespace imagekit
