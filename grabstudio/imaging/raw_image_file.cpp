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
  int width, height, channels, bits;
  uint64_t dataSize;
  int64_t dataStart = 0;
  if (headerless) {
    const ImageBuffer* current = document.rawImage;
    RawImageRequest request{current->width, current->height, current->channels, current->bits,
                            document.rawDataStart, static_cast<uint64_t>(fileSize)};
    if (!document.AskRawImageGeometry(request)) return false;
    if ((request.bits != 8 && request.bits != 16) ||
        (request.channels != 1 && request.channels != 3 && request.channels != 4) || request.width < 1 ||
        request.height < 1 || request.dataStart < 0 || request.dataStart >= fileSize) {
      document.OutputMessage("Failed to load image : the raw image geometry is invalid.");
      return false;
    }
    width = request.width;
    height = request.height;
    channels = request.channels;
    bits = request.bits;
    dataStart = request.dataStart;
    dataSize = static_cast<uint64_t>(bits >> 3) * channels * height * width;
    document.rawDataStart = dataStart;
  } else {
    uint8_t bytes[imagekit::kZqiHeaderSize];
    if (!stream.readHeader(bytes)) {
      document.OutputMessage(std::string("Failed to load image : ") + "the file is shorter than a zqi header.");
      return false;
    }
    imagekit::ZqiGeometry geometry;
    const imagekit::ZqiError error =
        imagekit::CheckZqiHeader(imagekit::DecodeZqiHeader(bytes), static_cast<uint64_t>(fileSize), &geometry);
    if (error != imagekit::ZqiError::kNone) {
      document.OutputMessage(std::string("Failed to load image : ") + imagekit::ZqiErrorText(error));
      return false;
    }
    width = geometry.width;
    height = geometry.height;
    channels = geometry.channels;
    bits = geometry.bits;
    dataSize = geometry.dataSize;
  }
  if (!TryAllocImageBuffer(document.rawImage, bits, channels, width, height)) {
    document.OutputMessage("Create Image Fail:Insufficient Virtual Memory!");
    return false;
  }
  const bool read = ReadRawData(stream, document.rawImage->data, dataSize, static_cast<uint64_t>(dataStart));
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
