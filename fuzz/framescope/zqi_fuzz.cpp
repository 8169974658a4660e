// The viewer's ".zqi" reading on arbitrary files, step by step as it loads
// one: the header check (the data is everything after the header), the frame
// store sized by the data, the header's format, and the conversion into a
// frame of the header's geometry.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "FrameBuffer.h"
#include "imagekit/zqi.h"

namespace {
// Larger files and frames only make allocations slow, not the reading different.
constexpr uint64_t kLargest = uint64_t{64} << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/vorn_zqi_fuzz_" + std::to_string(getpid()) + ".zqi";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  imagekit::RawImageFile file;
  uint8_t bytes[imagekit::kZqiHeaderSize];
  if (!file.open(path, "rb", false) || !file.readHeader(bytes)) return 0;
  const imagekit::ZqiHeader header = imagekit::DecodeZqiHeader(bytes);
  const int64_t fileSize = file.fileSize();
  imagekit::ZqiGeometry geometry;
  if (fileSize < 0 || imagekit::CheckZqiHeader(header, static_cast<uint64_t>(fileSize), imagekit::ZqiData::kAfterHeader,
                                               &geometry) != imagekit::ZqiError::kNone)
    return 0;
  const uint64_t frameBytes = static_cast<uint64_t>(geometry.bits / 8) * static_cast<uint64_t>(geometry.channels) *
                              static_cast<uint64_t>(geometry.width) * static_cast<uint64_t>(geometry.height);
  if (geometry.dataSize > kLargest || frameBytes > kLargest) return 0;
  FrameBuffer store(0);
  if (!store.allocate(static_cast<uint32_t>(geometry.dataSize))) return 0;
  const bool rgb = header.colourOrderFlag != 0;
  store.setFormat(header.dataKind, header.sourceBitDepth,
                  geometry.channels == 3   ? (rgb ? kPixelRgb : kPixelBgr)
                  : geometry.channels == 4 ? (rgb ? kPixelRgba : kPixelBgra)
                                           : kPixelMono);
  store.lockForWrite();
  const bool read = file.readData(store.data(), geometry.dataSize, 0);
  store.unlock();
  if (!read) return 0;
  std::vector<uint8_t> frame(static_cast<size_t>(frameBytes));
  store.convert(frame.data(), frame.size(), 0);
  return 0;
}
