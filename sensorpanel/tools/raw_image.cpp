/*
 * Checks a stated pixel geometry against a file's size, and reads a frame from where the pixels
 * start.
 */
#include "raw_image.h"

namespace sensorpanel {

RawGeometry CheckRawGeometry(int width, int height, int bitDepth, int channels, uint64_t fileSize) {
  if (width <= 0 || height <= 0 || bitDepth <= 0 || channels <= 0) return RawGeometry::SizeMismatch;
  // Widened before multiplying: 65536 x 40000 already overflows int.
  const uint64_t bytes = static_cast<uint64_t>(bitDepth / 8) * static_cast<uint64_t>(channels) *
                         static_cast<uint64_t>(height) * static_cast<uint64_t>(width);
  if (bytes != fileSize) return RawGeometry::SizeMismatch;
  if (height < 1000) return RawGeometry::TooFewLines;
  return RawGeometry::Ok;
}

}  // namespace sensorpanel

bool CRawImageFile::ReadFrame(void* buffer, uint64_t size) {
  if (!m_file.isOpen()) return false;
  const int64_t length = m_file.fileSize();
  const uint64_t start = m_file.headerless() ? 0 : imagekit::kZqiHeaderSize;
  // Length is known to reach start before the subtraction, which cannot wrap as start + size
  // could.
  if (length < 0 || static_cast<uint64_t>(length) < start || static_cast<uint64_t>(length) - start < size) return false;
  return m_file.readData(buffer, size, 0);
}
