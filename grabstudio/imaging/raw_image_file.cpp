// ".raw" and ".zqi" files of the document's frame image.
#include "raw_image_file.h"

#include "image_document.h"

namespace grabstudio {

bool WriteRawImageFile(const std::string& fileName, const std::string& extension, const ImageBuffer* image) {
  if (IsImageBufferEmpty(image)) return false;
  RawFileStream stream;
  if (!stream.open(fileName, "wb", extension == "raw")) return false;
  const imagekit::ZqiHeader header = imagekit::MakeZqiHeader(image->width, image->height, image->bits, image->channels);
  bool written = stream.writeHeader(header);
  // Rows are packed in memory, so the pixels go out as one range.
  const uint64_t length = static_cast<uint64_t>(image->bits / 8) * image->width * image->height * image->channels;
  written = written && WriteRawData(stream, image->data, length);
  return written && CloseRawFile(stream);
}

bool ReadRawImageFile(ImageDocument& document, const std::string& fileName, const std::string& extension) {
  const bool headerless = extension == "raw";
  RawFileStream stream;
  if (!stream.open(fileName, "rb", headerless)) return false;
  const int64_t fileSize = GetRawFileSize(stream);
  if (fileSize < 0) return false;
  constexpr char kRefused[] = "Failed to load image : ";
  imagekit::ZqiGeometry geometry;
  int64_t dataStart = 0;
  if (headerless) {
    const ImageBuffer* current = document.rawImage;
    RawImageRequest request{current->width, current->height, current->channels, current->bits,
                            document.rawDataStart, static_cast<uint64_t>(fileSize)};
    if (!document.AskRawImageGeometry(request)) return false;
    if ((request.bits != 8 && request.bits != 16) ||
        (request.channels != 1 && request.channels != 3 && request.channels != 4) || request.width < 1 ||
        request.height < 1 || request.dataStart < 0 || request.dataStart >= fileSize) {
      document.OutputMessage(std::string(kRefused) + "the raw image geometry is invalid.");
      return false;
    }
    geometry = {request.width, request.height, request.bits, request.channels,
                static_cast<uint64_t>(request.bits >> 3) * request.channels * request.height * request.width};
    dataStart = request.dataStart;
    document.rawDataStart = dataStart;
  } else {
    // A header that cannot be read and a size that does not match are
    // refused without a word, a geometry no reader can show with one; the
    // magic is not examined.
    uint8_t bytes[imagekit::kZqiHeaderSize];
    if (!stream.readHeader(bytes)) return false;
    const imagekit::ZqiError error = imagekit::CheckZqiHeader(
        imagekit::DecodeZqiHeader(bytes), static_cast<uint64_t>(fileSize), imagekit::ZqiData::kExact, &geometry);
    if (error != imagekit::ZqiError::kNone) {
      const std::string why = imagekit::ZqiErrorText(error, false);
      if (!why.empty()) document.OutputMessage(kRefused + why + ".");
      return false;
    }
  }
  const uint64_t dataSize = geometry.dataSize;
  bool allocated = false, read = false;
  {
    // The analysis workers read the frame image under the lock: never while it moves.
    std::lock_guard images(document.imageLock);
    allocated = TryAllocImageBuffer(document.rawImage, geometry.bits, geometry.channels, geometry.width, geometry.height);
    read = allocated && ReadRawData(stream, document.rawImage->data, dataSize, static_cast<uint64_t>(dataStart));
  }
  if (!allocated) {
    document.OutputMessage("Create Image Fail:Insufficient Virtual Memory!");
    return false;
  }
  if (read) document.AdoptLoadedImage();
  CloseRawFile(stream);
  if (!read) {
    document.OutputMessage("Image Data Fail!");
    return false;
  }
  document.SetLargeFrame(dataSize > kLargeImageBytes);
  return true;
}

}  // namespace grabstudio
