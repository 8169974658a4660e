// Image files into the acquisition thread's frame store and on to the
// current frame, shown like live frames.
#include <imagekit/zqi.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <opencv2/imgcodecs.hpp>

#include "ImageProcessing.h"
#include "PipelineState.h"
#include "QUIThread.h"

namespace {

// Pixel format of a ".zqi" file by channels and its colour-order flag.
uint32_t zqiPixelFormat(int channels, bool rgbOrder) {
  // Any count other than 3 or 4, not just 1, comes out as mono.
  if (channels == 3) return rgbOrder ? kPixelRgb : kPixelBgr;
  if (channels == 4) return rgbOrder ? kPixelRgba : kPixelBgra;
  return kPixelMono;
}

}  // namespace

// Last step of each of the three loaders, called once width, height, depth and channels describe
// the new data. One write lock spans both the publish and the view flips, so nobody who takes the
// lock in between can see the new frame unflipped.
bool QUIThread::publishLoadedFrame() {
  FrameLocker lock(FrameLocker::kWrite);
  if (!publishFrame()) return false;
  applyViewFlips();
  return true;
}

// Picks a loader by file extension and tells the display only when that loader has succeeded. The
// column markers and data offset are reset before the attempt, so they do not keep an earlier
// file's values even if loading fails.
bool QUIThread::loadImageFile(const QString& path) {
  for (auto& marker : columnMarkers) marker = kNoColumnMarker;
  dataOffset = 0;
  sourceIsRgbOrder = rgbConversion;
  // Exactly four characters are compared, dot included: "A.ZQI" gives ".zqi", while "a.tiff" gives
  // "tiff" and goes to the decoder branch like any other unmatched ending.
  const QString extension = path.right(4).toLower();
  bool ok = false;
  if (extension == ".zqi") {
    ok = loadZqiFile(path);
  } else if (extension == ".raw") {
    ok = loadRawFile(path);
  } else {
    // The unchanged flag keeps 16-bit samples and an alpha channel, which the default mode would
    // reduce to 8-bit BGR. An unreadable file yields an empty image, which loadDecodedImage
    // refuses.
    ok = loadDecodedImage(cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED));
    // "name-c0-c1-c2-c3-c4-c5.ext": the last six parts mark columns.
    const QStringList parts = QFileInfo(path).fileName().split('-');
    if (ok && parts.size() >= 7)
      for (int i = 0; i < 6; ++i) columnMarkers[i] = parts[parts.size() - 6 + i].toInt();
  }
  if (!ok) return false;
  emit signal_set_dataformat_imagechannel(imageDepth, imageChannels);
  emit signal_update_entireImage();
  emitAnalysisSignals();
  return true;
}

// The data is everything after the 44-byte header, as the saver wrote it:
// packed, YUV and compressed frames hold other sizes than their geometry's,
// and the conversion reads no more than the frame store holds.
bool QUIThread::loadZqiFile(const QString& path) {
  imagekit::RawImageFile file;
  uint8_t bytes[imagekit::kZqiHeaderSize];
  if (!file.open(QFile::encodeName(path).toStdString(), "rb", false) || !file.readHeader(bytes))
    return false;
  const imagekit::ZqiHeader header = imagekit::DecodeZqiHeader(bytes);
  imagekit::ZqiGeometry geometry;
  const int64_t size = file.fileSize();
  // Also catches a negative size, which the cast to unsigned below would turn into a huge one.
  if (size < imagekit::kZqiHeaderSize) return false;
  const imagekit::ZqiError error = imagekit::CheckZqiHeader(header, static_cast<uint64_t>(size),
                                                            imagekit::ZqiData::kAfterHeader, &geometry);
  if (error != imagekit::ZqiError::kNone) {
    message(imagekit::ZqiErrorText(error, false), imagekit::ZqiErrorText(error, true), 2);
    return false;
  }
  if (!frameStore.allocate(geometry.dataSize)) {
    message("Apply memory failule", "申请内存失败", 2);
    return false;
  }
  frameStore.setFormat(header.dataKind, header.sourceBitDepth,
                       zqiPixelFormat(geometry.channels, header.colourOrderFlag != 0));
  frameStore.lockForWrite();
  const bool read = file.readData(frameStore.data(), geometry.dataSize, 0);
  frameStore.unlock();
  if (!read) return false;
  // The geometry members change only after the read has succeeded, and before publishing.
  width = geometry.width;
  height = geometry.height;
  imageDepth = geometry.bits;
  imageChannels = geometry.channels;
  return publishLoadedFrame();
}

// A raw file does not describe itself, so its layout comes from the askRawFileLayout callback.
// Without a callback, or when it returns no layout, the load ends before the frame store is
// touched.
bool QUIThread::loadRawFile(const QString& path) {
  imagekit::RawImageFile file;
  if (!file.open(QFile::encodeName(path).toStdString(), "rb", true)) return false;
  const int64_t size = file.fileSize();
  // The current frame's geometry and the last header offset that worked are offered as starting
  // values.
  RawFileLayout preset;
  preset.width = static_cast<int>(width);
  preset.height = static_cast<int>(height);
  preset.bitDepth = imageDepth;
  preset.channels = imageChannels;
  preset.headerOffset = rawFileOffset;
  const std::optional<RawFileLayout> layout =
      askRawFileLayout ? askRawFileLayout(path, size, preset) : std::nullopt;
  // The negative test has to come before the cast, which would otherwise wrap the size to a large
  // positive number.
  if (!layout || size < 0 || static_cast<uint64_t>(size) > FrameBuffer::kLargest) return false;
  if (!frameStore.allocate(static_cast<uint64_t>(size))) {
    message("Apply memory failule", "申请内存失败", 2);
    return false;
  }
  static constexpr uint32_t kFormats[] = {kPixelMono, kPixelBgr, kPixelBgra, kPixelRgb, kPixelRgba};
  // The layout's format is an index into kFormats, so 3 selects kPixelRgb; an index outside 0 to 4
  // falls back to mono.
  const uint32_t format =
      layout->format >= 0 && layout->format <= 4 ? kFormats[layout->format] : kPixelMono;
  const uint32_t kind = layout->packing == 0 ? kDataPlain : kDataFormatPacked;
  // The layout's own bit depth counts only for unpacked data. Packing 1 means 10 bits and any
  // other nonzero packing means 12.
  const uint32_t bits = layout->packing == 0 ? layout->bitDepth : layout->packing == 1 ? 10 : 12;
  frameStore.setFormat(kind, bits, format);
  emit signal_set_dataformat_imagechannel(static_cast<int>(bits), layout->channels);
  frameStore.lockForWrite();
  const bool read = file.readData(frameStore.data(), static_cast<uint64_t>(size),
                                  static_cast<uint64_t>(layout->headerOffset));
  frameStore.unlock();
  if (!read) return false;
  width = layout->width;
  height = layout->height;
  imageDepth = bits > 8 ? 16 : 8;  // packed samples are always deep
  imageChannels = layout->channels;
  // Remembered only after a successful read, to become the preset for the next raw file.
  rawFileOffset = layout->headerOffset;
  return publishLoadedFrame();
}

// Every other format through the vision library's decoder, at its own depth
// and channel count.
bool QUIThread::loadDecodedImage(const cv::Mat& image) {
  // Only unsigned 8-bit and 16-bit samples are accepted; signed, 32-bit and floating-point images
  // are refused, as are two-channel ones just below.
  if (image.empty() || (image.depth() != CV_8U && image.depth() != CV_16U)) return false;
  const int bits = image.depth() == CV_8U ? 8 : 16, channels = image.channels();
  if (channels != 1 && channels != 3 && channels != 4) return false;
  // Bytes of one row without padding: 640 pixels of three 16-bit channels take 2 * 640 * 3 = 3840,
  // and 480 such rows take 1843200.
  const size_t rowBytes = static_cast<size_t>(bits / 8) * image.cols * channels;
  const uint64_t bytes = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(image.rows);
  if (!frameStore.allocate(bytes)) {
    message("Apply memory failule", "申请内存失败", 2);
    return false;
  }
  // OpenCV decodes colour images to blue-first order, hence the BGR formats here.
  frameStore.setFormat(kDataPlain, static_cast<uint32_t>(bits),
                       channels == 3   ? kPixelBgr
                       : channels == 4 ? kPixelBgra
                                       : kPixelMono);
  frameStore.lockForWrite();
  // Copied row by row because a matrix may pad its rows, while the frame store holds them back to
  // back.
  for (int r = 0; r < image.rows; ++r)
    std::memcpy(frameStore.data() + r * rowBytes, image.ptr(r), rowBytes);
  frameStore.unlock();
  width = image.cols;
  height = image.rows;
  imageDepth = bits;
  imageChannels = channels;
  return publishLoadedFrame();
}
