/*
 * Builds, serialises and checks the fixed-size zqi header, and reads or writes the raw pixel data
 * that follows it. The header travels as little-endian 32-bit words, so the file's bytes do not
 * depend on the host's byte order. CheckZqiHeader turns a decoded header and the file's size into
 * a geometry or an error. RawImageFile keeps one stdio stream and positions it before each
 * transfer, so its calls do not rely on where an earlier one stopped.
 */
#include "imagekit/zqi.h"

#include <algorithm>
#include <cstring>

namespace imagekit {

uint32_t ZqiChannelLayout(int channels) {
  switch (channels) {
    case 3: return 1;
    case 4: return 2;
    default: return 0;
  }
}

ZqiHeader MakeZqiHeader(int width, int height, int bits, int channels) {
  ZqiHeader header{};
  header.headerSize = kZqiHeaderSize;
  header.magic = kZqiMagic;
  // The channel count fills the upper 16 bits and the sample size the lower: 3 channels of 8 bits
  // give 0x00030008. ZqiHeaderGeometry takes the two apart again.
  header.channelsAndBits = (static_cast<uint32_t>(channels) << 16) + static_cast<uint32_t>(bits);
  header.sourceBitDepth = static_cast<uint32_t>(bits);
  header.channelLayout = ZqiChannelLayout(channels);
  header.width = static_cast<uint32_t>(width);
  header.height = static_cast<uint32_t>(height);
  return header;
}

namespace {
constexpr int kWords = kZqiHeaderSize / 4;
}

// The structure is copied as raw words, so its fields must fill kZqiHeaderSize bytes without
// padding. Shifting then emits the low byte first: 0x00030008 becomes 08 00 03 00.
void EncodeZqiHeader(const ZqiHeader& header, uint8_t out[kZqiHeaderSize]) {
  uint32_t words[kWords];
  std::memcpy(words, &header, sizeof words);
  for (int i = 0; i < kWords; ++i)
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
}

ZqiHeader DecodeZqiHeader(const uint8_t in[kZqiHeaderSize]) {
  uint32_t words[kWords];
  for (int i = 0; i < kWords; ++i) {
    words[i] = 0;
    for (int b = 0; b < 4; ++b) words[i] |= static_cast<uint32_t>(in[i * 4 + b]) << (8 * b);
  }
  ZqiHeader header;
  std::memcpy(&header, words, sizeof header);
  return header;
}

ZqiGeometry ZqiHeaderGeometry(const ZqiHeader& header) {
  ZqiGeometry geometry;
  // The signed shift turns an upper half of 0xFFFF into -1, which CheckZqiHeader refuses as a
  // channel count. Likewise a width or height above 2^31 - 1 turns negative and fails the check
  // for values below 1.
  geometry.channels = static_cast<int32_t>(header.channelsAndBits) >> 16;
  geometry.bits = static_cast<int>(header.channelsAndBits & 0xFFFF);
  geometry.width = static_cast<int>(header.width);
  geometry.height = static_cast<int>(header.height);
  return geometry;
}

// The geometry is written only on success; on an error the caller's structure keeps its old
// content, and a null pointer asks for the verdict alone.
ZqiError CheckZqiHeader(const ZqiHeader& header, uint64_t fileSize, ZqiData rule, ZqiGeometry* geometry) {
  ZqiGeometry g = ZqiHeaderGeometry(header);
  if (g.bits != 8 && g.bits != 16) return ZqiError::kSampleBits;
  if (g.channels != 1 && g.channels != 3 && g.channels != 4) return ZqiError::kChannels;
  if (g.width < 1 || g.height < 1) return ZqiError::kEmptyGeometry;
  // Must come before the subtraction, which would otherwise wrap around to a huge unsigned size.
  if (fileSize < kZqiHeaderSize) return ZqiError::kSizeMismatch;
  const uint64_t data = fileSize - kZqiHeaderSize;
  // At most 2 x 4 x (2^31 - 1)^2 bytes: within 64 bits.
  const uint64_t promised = static_cast<uint64_t>(g.bits >> 3) * static_cast<uint64_t>(g.channels) *
                            static_cast<uint64_t>(g.width) * static_cast<uint64_t>(g.height);
  // 640 x 480 pixels with 3 channels of 8 bits promise 921600 bytes. Under a rule other than
  // kExact a different amount is accepted, and dataSize reports what the file really holds.
  if (rule == ZqiData::kExact && data != promised) return ZqiError::kSizeMismatch;
  g.dataSize = data;
  if (geometry) *geometry = g;
  return ZqiError::kNone;
}

// A size mismatch yields the same empty text as no error, so the text alone cannot tell the two
// apart.
const char* ZqiErrorText(ZqiError error, bool chinese) {
  switch (error) {
    case ZqiError::kSampleBits:
      return chinese ? "zqi文件头的采样位数不是8或16" : "the zqi header's sample size is neither 8 nor 16 bits";
    case ZqiError::kChannels:
      return chinese ? "zqi文件头的通道数不是1、3或4" : "the zqi header's channel count is not 1, 3 or 4";
    case ZqiError::kEmptyGeometry:
      return chinese ? "zqi文件头的宽度或高度无效" : "the zqi header's width or height is invalid";
    case ZqiError::kNone:
    case ZqiError::kSizeMismatch:
      break;
  }
  return "";
}

bool RawImageFile::open(const std::string& path, const char* mode, bool headerless) {
  close();
  stream_ = std::fopen(path.c_str(), mode);
  headerless_ = headerless;
  return stream_ != nullptr;
}

bool RawImageFile::close() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  return true;
}

// Leaves the stream at its end, so a transfer after it has to seek first.
int64_t RawImageFile::fileSize() {
  if (!stream_) return -1;
  if (fseeko(stream_, 0, SEEK_END) != 0) return -1;
  return static_cast<int64_t>(ftello(stream_));
}

// For a headerless file the call succeeds without touching the buffer, so its content must not be
// taken for a header.
bool RawImageFile::readHeader(uint8_t buffer[kZqiHeaderSize]) {
  if (!stream_) return false;
  if (headerless_) return true;
  if (fseeko(stream_, 0, SEEK_SET) != 0) return false;
  return std::fread(buffer, 1, kZqiHeaderSize, stream_) == kZqiHeaderSize;
}

bool RawImageFile::writeHeader(const ZqiHeader& header) {
  if (!stream_) return false;
  if (headerless_) return true;
  uint8_t bytes[kZqiHeaderSize];
  EncodeZqiHeader(header, bytes);
  if (fseeko(stream_, 0, SEEK_SET) != 0) return false;
  return std::fwrite(bytes, 1, kZqiHeaderSize, stream_) == kZqiHeaderSize;
}

// Data past the end of the file reads as zeros and still counts as success: asked for 100 bytes
// with 60 available, it reads 60, clears the other 40 and returns true. False means a missing
// stream or a failed seek, size query or read.
bool RawImageFile::readData(void* buffer, uint64_t length, uint64_t offset) {
  if (!stream_) return false;
  const int64_t size = fileSize();
  if (size < 0) return false;
  const uint64_t start = DataStart() + offset;
  const uint64_t available = static_cast<uint64_t>(size) > start ? static_cast<uint64_t>(size) - start : 0;
  const uint64_t wanted = std::min(length, available);
  auto* bytes = static_cast<uint8_t*>(buffer);
  std::memset(bytes + wanted, 0, length - wanted);
  if (wanted == 0) return true;
  if (fseeko(stream_, static_cast<off_t>(start), SEEK_SET) != 0) return false;
  uint64_t done = 0;
  while (done < wanted) {
    const size_t piece = static_cast<size_t>(std::min(wanted - done, kWritePiece));
    const size_t got = std::fread(bytes + done, 1, piece, stream_);
    if (got == 0) break;
    done += got;
  }
  // A read that stops early has the rest of its range cleared too, so no stale bytes remain behind
  // the part that arrived.
  std::memset(bytes + done, 0, wanted - done);
  return done == wanted;
}

// Each call starts again at DataStart(), so a second call overwrites the first instead of
// appending. The final flush brings buffered write errors into the result.
bool RawImageFile::writeData(const void* data, uint64_t length) {
  if (!stream_) return false;
  if (length == 0) return true;
  if (fseeko(stream_, static_cast<off_t>(DataStart()), SEEK_SET) != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint64_t done = 0;
  while (done < length) {
    const size_t piece = static_cast<size_t>(std::min(length - done, kWritePiece));
    const size_t put = std::fwrite(bytes + done, 1, piece, stream_);
    if (put == 0) break;
    done += put;
  }
  return done == length && std::fflush(stream_) == 0;
}

}  // namespace imagekit
