// The workbench's access to raw image files, on the shared file object.
#pragma once

#include <cstdint>

#include "imagekit/zqi.h"

namespace grabstudio {

using RawFileStream = imagekit::RawImageFile;

inline bool CloseRawFile(RawFileStream& stream) { return stream.close(); }
inline int64_t GetRawFileSize(RawFileStream& stream) { return stream.fileSize(); }
inline bool ReadRawData(RawFileStream& stream, void* buffer, uint64_t length, uint64_t dataStart) {
  return stream.readData(buffer, length, dataStart);
}
inline bool WriteRawData(RawFileStream& stream, const void* buffer, uint64_t length) {
  return stream.writeData(buffer, length);
}

}  // namespace grabstudio
