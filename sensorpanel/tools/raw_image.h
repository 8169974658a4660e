// Raw image files of pixels for the flat-field pages: the geometry the user
// confirms must account for the whole file, and the reader takes the pixels
// from the data start (after the ".zqi" header, or from byte 0).
#pragma once

#include <imagekit/zqi.h>

#include <cstdint>
#include <string>

namespace sensorpanel {

enum class RawGeometry { Ok, SizeMismatch, TooFewLines };

// Bytes per sample x channels x height x width, in 64 bits, against the full
// file size; a matching image needs at least 1000 lines.
RawGeometry CheckRawGeometry(int width, int height, int bitDepth, int channels, uint64_t fileSize);

}  // namespace sensorpanel

class CRawImageFile {
 public:
  bool Open(const std::string& path, bool headerless) { return m_file.open(path, "rb", headerless); }
  // fclose's result when a stream was open, else 0.
  int Close() { return m_file.isOpen() ? (m_file.close() ? 0 : -1) : 0; }
  // The file's full size, -1 when not open.
  int64_t FileSize() { return m_file.fileSize(); }
  // size bytes from the data start; false when not open or the file holds
  // fewer bytes there. Every call reads from the same start again.
  bool ReadFrame(void* buffer, uint64_t size);

  imagekit::RawImageFile m_file;
};
