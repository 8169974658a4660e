/*
 * Holds one camera frame as raw bytes and converts it on request into the layout a viewer reads.
 * store() copies a frame into the block made by allocate(), setFormat() and setValidSize() tell
 * how to read it, and convert() or convertThumbnail() leave the choice of conversion to
 * convertLocked(): point records, JPEG, bit-packed samples, format-specific groups or a plain
 * copy. Packed samples widen to 16-bit little-endian words. lock_ is taken exclusively to replace
 * the block and shared to convert it.
 */
#include "FrameBuffer.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

bool sourceIsRgbOrder = false;
std::atomic<bool> rgbConversion{false};

namespace {

// RGB(A) and BGR(A) exchange once for each of the two order switches.
uint32_t effectiveFormat(uint32_t code) {
  // The range test relies on the four colour codes lying together, from kPixelRgb to kPixelBgra.
  if (code < kPixelRgb || code > kPixelBgra) return code;
  auto swap = [](uint32_t c) {
    return c == kPixelRgb    ? kPixelBgr
           : c == kPixelRgba ? kPixelBgra
           : c == kPixelBgr  ? kPixelRgb
                             : kPixelRgba;
  };
  // Two switches that are both on cancel out: RGB becomes BGR and then RGB again.
  if (sourceIsRgbOrder) code = swap(code);
  if (rgbConversion) code = swap(code);
  return code;
}

template <typename T>
void swapFirstAndThird(T* samples, uint64_t count, int stride) {
  // The bound skips a last pixel whose third sample is missing: 7 samples at stride 3 exchange
  // only at 0 and 3.
  for (uint64_t i = 0; i + 2 < count; i += stride) std::swap(samples[i], samples[i + 2]);
}

void put16(uint8_t* out, unsigned value) {
  // Writing byte by byte fixes the order as low byte first on any host.
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

// Samples of n bits packed without gaps, in groups of `groupBytes` bytes
// holding `perGroup` samples; whole groups only, none written past `size`.
uint64_t unpackBits(const uint8_t* in, uint64_t inBytes, uint8_t* out, uint64_t size, int bits,
                    bool msbFirst) {
  // These are the smallest groups that end on a byte: 2 samples in 3 bytes for 12 bits, 4 in 5 for
  // 10 bits and 4 in 7 for 14 bits.
  const int perGroup = bits == 12 ? 2 : 4;
  const int groupBytes = bits * perGroup / 8;
  const uint64_t outGroup = 2 * perGroup;
  // Input beyond what fills the output is cut off: at 10 bits, 16 output bytes need 16 * 5 / 8 =
  // 10 input bytes.
  inBytes = std::min(inBytes, size * groupBytes / outGroup);
  const unsigned mask = (1u << bits) - 1;
  uint64_t written = 0;
  for (uint64_t at = 0; at + groupBytes <= inBytes && written + outGroup <= size;
       at += groupBytes) {
    uint64_t v = 0;
    for (int b = 0; b < groupBytes; ++b)
      v = msbFirst ? (v << 8) | in[at + b] : v | (static_cast<uint64_t>(in[at + b]) << (8 * b));
    for (int k = 0; k < perGroup; ++k) {
      // For 12 bits the bytes AB CD EF give 0xABC and 0xDEF with the high bits first, but 0xDAB
      // and 0xEFC with the low bits first.
      const int shift = msbFirst ? groupBytes * 8 - (k + 1) * bits : k * bits;
      put16(out + written + 2 * k, static_cast<unsigned>(v >> shift) & mask);
    }
    written += outGroup;
  }
  return written;
}

// Two samples from three bytes: the low bits of both share the middle byte.
void unpackPair(const uint8_t* b, uint8_t* out, int bits) {
  // The outer bytes hold the high bits. At 10 bits, FF 31 80 gives 255 * 4 + 1 = 1021 and 128 * 4
  // + 3 = 515; at 12 bits, AB CD EF gives 0xABD and 0xEFC.
  if (bits == 10) {
    put16(out, b[0] * 4u + (b[1] & 3u));
    put16(out + 2, b[2] * 4u + ((b[1] >> 4) & 3u));
  } else {
    put16(out, b[0] * 16u + (b[1] & 15u));
    put16(out + 2, b[2] * 16u + (b[1] >> 4));
  }
}

// Format-specific layouts; `in` holds `inBytes` bytes. Returns the bytes written.
uint64_t convertFormatPacked(uint32_t format, uint32_t bits, const uint8_t* in, uint64_t inBytes,
                             uint8_t* out, uint64_t size) {
  uint64_t written = 0;
  // Stops as soon as either the input or the output lacks room for a whole group, and counts the
  // output in `written`.
  auto groups = [&](uint64_t inGroup, uint64_t outGroup, auto&& one) {
    for (uint64_t at = 0; at + inGroup <= inBytes && written + outGroup <= size;
         at += inGroup, written += outGroup)
      one(in + at, out + written);
  };
  const bool mono = format == kPixelMono || format == kPixelBayer;
  const bool colour = format == kPixelRgb || format == kPixelBgr;
  if (mono && (bits == 10 || bits == 12)) {
    groups(3, 4, [&](const uint8_t* b, uint8_t* o) { unpackPair(b, o, static_cast<int>(bits)); });
  } else if (colour && bits == 12) {
    // Nine bytes are three pairs, that is six samples or two whole pixels.
    groups(9, 12, [](const uint8_t* b, uint8_t* o) {
      for (int third = 0; third < 3; ++third) unpackPair(b + 3 * third, o + 4 * third, 12);
    });
  } else if (colour && bits == 10) {
    // One pixel per little-endian word: three 10-bit fields from bit 0 up.
    groups(4, 6, [](const uint8_t* b, uint8_t* o) {
      const uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
      for (int k = 0; k < 3; ++k) put16(o + 2 * k, (v >> (10 * k)) & 0x3FF);
    });
  } else if (format == kPixelYuyv || format == kPixelUyvy) {
    inBytes = std::min(inBytes, size * 2 / 3);
    const bool yFirst = format == kPixelYuyv;
    groups(4, 6, [yFirst](const uint8_t* b, uint8_t* o) {
      // Two pixels share one u and one v, both centred on 128, and come out as blue, green, red.
      // With u and v at 128 a pixel is grey: y = 100 gives 100, 100, 100.
      const int y0 = yFirst ? b[0] : b[1], u = (yFirst ? b[1] : b[0]) - 128;
      const int y1 = yFirst ? b[2] : b[3], v = (yFirst ? b[3] : b[2]) - 128;
      auto clamp = [](double x) {
        const int i = static_cast<int>(x);
        return static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
      };
      for (int y : {y0, y1}) {
        *o++ = clamp(y + 1.772 * u);
        *o++ = clamp(y - 0.34414 * u - 0.71414 * v);
        *o++ = clamp(y + 1.402 * v);
      }
    });
  } else if (format == kPixelCoord1 || format == kPixelCoord3) {
    written = std::min(size, inBytes);
    std::memcpy(out, in, written);
  } else if (format == kPixelCoord2) {
    groups(4, 6, [](const uint8_t* b, uint8_t* o) {
      std::memcpy(o, b, 4);
      // The third 16-bit value has no source in this layout and is set to zero.
      o[4] = o[5] = 0;
    });
  } else {
    return UINT64_MAX;  // the plain path
  }
  return written;
}

uint64_t convertPlain(uint32_t format, uint32_t bits, const uint8_t* in, uint64_t n, uint8_t* out) {
  const int samples = format == kPixelRgb ? 3 : 4;
  // These formats need no exchange; the caller has already limited n to both buffers.
  if (format == kPixelMono || format == kPixelBayer || format == kPixelBgr ||
      format == kPixelBgra) {
    std::memcpy(out, in, n);
    return n;
  }
  if (format != kPixelRgb && format != kPixelRgba) return 0;
  const uint64_t bytes = bits > 8 ? 2 : 1, pixel = samples * bytes;
  for (uint64_t at = 0; at + pixel <= n; at += pixel) {
    std::memcpy(out + at, in + at, pixel);
    // Exchanges the first and third sample bytewise, so 16-bit samples keep their byte order (0
    // with 4, 1 with 5) and a fourth sample stays in place.
    for (uint64_t b = 0; b < bytes; ++b) std::swap(out[at + b], out[at + 2 * bytes + b]);
  }
  // Bytes of an incomplete last pixel are neither written nor counted: 10 bytes of 3-byte pixels
  // give 9.
  return n - n % pixel;
}

// A corrupt stream never continues inside the decoder: its error exit jumps
// back here and the frame keeps the rows decoded so far.
struct JpegErrors {
  // Must stay the first member, because abandonFrame() casts the library's pointer to it back to
  // the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf abandon;
};

void abandonFrame(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  // The error exit must not return to libjpeg, and the library's default one would end the
  // process.
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->abandon, 1);
}

// Replaces the default output, which would print warnings to stderr.
void dropMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
}

// Rows go to the destination one after another while they fit; colour
// streams come out blue, green, red as the viewer's images are.
uint64_t decodeJpeg(const uint8_t* in, uint32_t size, uint8_t* out, uint64_t room,
                    uint64_t requested) {
  // Zeroing the struct lets the destroy call below work even if creation itself fails.
  jpeg_decompress_struct decoder{};
  JpegErrors errors{};
  decoder.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = abandonFrame;
  errors.manager.output_message = dropMessage;
  // Changed between setjmp and longjmp, so without volatile its value would be indeterminate after
  // the jump.
  volatile uint64_t written = 0;
  if (setjmp(errors.abandon) == 0) {
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, in, size);
    jpeg_read_header(&decoder, TRUE);
    // Streams with another number of components, such as grey ones, keep the library's default
    // output.
    if (decoder.num_components == 3) decoder.out_color_space = JCS_EXT_BGR;
    if (jpeg_start_decompress(&decoder)) {
      const uint64_t stride =
          static_cast<uint64_t>(decoder.output_width) * decoder.output_components;
      // A row is decoded only if it fits whole: 1920-byte rows in a room of 4000 bytes stop after
      // two.
      while (decoder.output_scanline < decoder.output_height &&
             (decoder.output_scanline + 1) * stride <= room) {
        JSAMPROW row = out + decoder.output_scanline * stride;
        jpeg_read_scanlines(&decoder, &row, 1);
        written = written + stride;
      }
      // Abort rather than finish, since finishing raises an error while rows are still unread.
      jpeg_abort_decompress(&decoder);
      // A stream without errors reports the requested size; the sum of row bytes is returned only
      // after the error exit.
      written = requested;
    }
  }
  jpeg_destroy_decompress(&decoder);
  return written;
}

}  // namespace

std::optional<uint64_t> unpackSamples(uint32_t kind, uint32_t bitDepth, uint32_t pixelFormat,
                                      const uint8_t* in, uint64_t inBytes, uint8_t* out,
                                      uint64_t size) {
  const bool packedDepth = bitDepth == 10 || bitDepth == 12 || bitDepth == 14;
  if ((kind == kDataPackedMsb || kind == kDataPackedLsb) && packedDepth)
    return unpackBits(in, inBytes, out, size, static_cast<int>(bitDepth), kind == kDataPackedMsb);
  const bool samples = pixelFormat == kPixelMono || pixelFormat == kPixelBayer ||
                       pixelFormat == kPixelRgb || pixelFormat == kPixelBgr;
  if (kind == kDataFormatPacked && samples && (bitDepth == 10 || bitDepth == 12))
    return convertFormatPacked(pixelFormat, bitDepth, in, inBytes, out, size);
  // No value means that this layout is not widened here, which differs from a conversion that
  // wrote 0 bytes.
  return std::nullopt;
}

// A failed allocation is not reported here; it shows later, when store() and convert() return
// false on the empty block.
FrameBuffer::FrameBuffer(uint32_t initialSize) { allocate(initialSize); }

bool FrameBuffer::allocate(uint64_t size) {
  std::unique_lock lock(lock_);
  compressed_ = false;
  // Swapping with a temporary frees the memory, which clear() would keep.
  std::vector<uint8_t>().swap(snapshot_);
  try {
    // An oversized request takes the same way out as a failed allocation: empty block, all sizes
    // 0.
    if (size > kLargest) throw std::bad_alloc();
    if (size != requestedSize_ || block_.empty()) {
      std::vector<uint8_t> fresh(static_cast<size_t>(size) + kSpare);
      block_.swap(fresh);
      requestedSize_ = validSize_ = static_cast<uint32_t>(size);
      allocatedSize_ = static_cast<uint32_t>(size) + kSpare;
    }
  } catch (const std::bad_alloc&) {
    block_ = {};
    allocatedSize_ = requestedSize_ = validSize_ = 0;
    return false;
  }
  // A block kept for an unchanged size is filled as well, so no earlier frame shows through.
  std::fill(block_.begin(), block_.end(), 3);
  return true;
}

void FrameBuffer::release() {
  std::unique_lock lock(lock_);
  block_ = {};
  snapshot_ = {};
  allocatedSize_ = requestedSize_ = validSize_ = 0;
}

void FrameBuffer::setFormat(uint32_t kind, uint32_t bitDepth, uint32_t pixelFormat) {
  dataKind_ = kind;
  bitDepth_ = bitDepth;
  pixelFormat_ = pixelFormat;
}

void FrameBuffer::setValidSize(uint32_t bytes, uint32_t lineWidth) {
  // Taken as given; convertLocked() limits it to the bytes left in the block.
  validSize_ = bytes;
  lineWidth_ = lineWidth;
}

bool FrameBuffer::store(const void* source, uint32_t size, bool compressed, bool clear) {
  std::unique_lock lock(lock_);
  if (block_.empty()) return false;
  const uint32_t n = std::min(size, allocatedSize_);
  // Clearing before the copy leaves zeros behind a frame shorter than the block.
  if (clear) std::fill(block_.begin(), block_.end(), 0);
  std::memcpy(block_.data(), source, n);
  validSize_ = n;
  compressed_ = compressed;
  return true;
}

bool FrameBuffer::convert(uint8_t* destination, uint64_t size, uint32_t offset, uint64_t* written,
                          bool snapshot) {
  // Point records set single pixels only, so the rest of the image must be zero beforehand.
  if (dataKind_ == kDataCentralLine) std::memset(destination, 0, size);
  std::shared_lock lock(lock_);
  if (block_.empty() || offset >= allocatedSize_) return false;
  if (snapshot) snapshot_.assign(block_.begin(), block_.end());
  const uint64_t n = convertLocked(destination, size, offset, false);
  if (written) *written = n;
  return true;
}

bool FrameBuffer::restoreSnapshot() {
  std::unique_lock lock(lock_);
  // A snapshot of another size is ignored, and the call still returns true.
  if (!snapshot_.empty() && snapshot_.size() == block_.size()) block_ = snapshot_;
  return true;
}

void FrameBuffer::dropSnapshot() {
  std::unique_lock lock(lock_);
  std::vector<uint8_t>().swap(snapshot_);
}

bool FrameBuffer::convertThumbnail(uint8_t* destination, uint64_t size, uint32_t offset,
                                   uint64_t* written) {
  std::shared_lock lock(lock_);
  if (block_.empty() || offset >= allocatedSize_) return false;
  const uint64_t n = convertLocked(destination, size, offset, true);
  if (written) *written = n;
  return true;
}

uint64_t FrameBuffer::convertLocked(uint8_t* out, uint64_t size, uint32_t offset,
                                    bool thumbnail) const {
  const uint8_t* in = block_.data() + offset;
  // What may be read from `in`: the stored bytes that lie in the block (a
  // JPEG stream), and those short of the spare end that unpacking may overrun.
  const uint64_t room = allocatedSize_ - offset;
  const uint64_t valid = std::min<uint64_t>(validSize_, room);
  // Comparing with kSpare first avoids a wrap below zero when the offset lies in the spare end.
  const uint64_t requested = std::min<uint64_t>(requestedSize_, room > kSpare ? room - kSpare : 0);
  const uint64_t unpackable = std::min(valid, room > kSpare ? room - kSpare : 0);
  const uint32_t format = effectiveFormat(pixelFormat_);
  if (thumbnail) {
    // The board's thumbnail: no point records or JPEG stream, packed samples in their order.
    if (dataKind_ == kDataPackedMsb || dataKind_ == kDataPackedLsb) {
      if (bitDepth_ == 10 || bitDepth_ == 12 || bitDepth_ == 14)
        return unpackBits(in, unpackable, out, size, static_cast<int>(bitDepth_),
                          dataKind_ == kDataPackedMsb);
      const uint64_t n = std::min<uint64_t>(unpackable, size);
      std::memcpy(out, in, n);
      return n;
    }
  } else if (dataKind_ == kDataCentralLine) {
    for (uint64_t r = 0; r + 32 <= valid; r += 32) {
      uint32_t column;
      int32_t row;
      // memcpy because a record may start at any address, depending on the offset.
      std::memcpy(&column, in + r, 4);
      std::memcpy(&row, in + r + 4, 4);
      // Rows come in 1/1024 units: row 5120 and column 7 at line width 640 give 5 * 640 + 7 =
      // 3207.
      const uint64_t index =
          static_cast<uint32_t>((row / 1024) * static_cast<int64_t>(lineWidth_) + column);
      // The raw row is tested, since the division rounds toward zero and would turn -5 into row 0.
      if (row >= 0 && index < size) out[index] = in[r + 8];
    }
    return size;
  }
  if (compressed_ && !thumbnail) return decodeJpeg(in, static_cast<uint32_t>(valid), out, size, requestedSize_);
  if (dataKind_ == kDataPackedMsb || dataKind_ == kDataPackedLsb) {
    if (bitDepth_ != 10 && bitDepth_ != 12 && bitDepth_ != 14) {
      const uint64_t n = std::min<uint64_t>(unpackable, size);
      std::memcpy(out, in, n);
      return n;
    }
    const uint64_t n = unpackBits(in, unpackable, out, size, static_cast<int>(bitDepth_),
                                  dataKind_ == kDataPackedMsb);
    // The exchange waits until the samples are whole 16-bit words, as packed ones straddle bytes.
    auto* samples = reinterpret_cast<uint16_t*>(out);
    if (format == kPixelRgb) swapFirstAndThird(samples, n / 2, 3);
    if (format == kPixelRgba) swapFirstAndThird(samples, n / 2, 4);
    return n;
  }
  if (dataKind_ == kDataFormatPacked) {
    // Gets the stored format rather than the switched one, so the order switches affect only the
    // plain path below.
    const uint64_t n = convertFormatPacked(pixelFormat_, bitDepth_, in, requested, out, size);
    if (n != UINT64_MAX) return n;
  }
  return convertPlain(format, bitDepth_, in, std::min<uint64_t>(size, requested), out);
}
