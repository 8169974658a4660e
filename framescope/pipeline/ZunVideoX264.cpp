#include "ZunVideoX264.h"

#include <x264.h>

grabstudio::VideoLayout viewerVideoLayout(int pixelFormat) {
  switch (pixelFormat) {
    case 0:
    case 1:
      return {X264_CSP_I400, 1, false};
    case 2:
      return {X264_CSP_RGB, 3, false};  // red first
    case 3:
      return {X264_CSP_BGRA, 4, true};  // red first: the encoder takes blue first
    case 4:
      return {X264_CSP_BGR, 3, false};  // blue first
    case 5:
      return {X264_CSP_BGRA, 4, false};  // blue first
    default:
      return {};
  }
}

ZunVideoX264::ZunVideoX264(QObject* parent) : QObject(parent) {
  qRegisterMetaType<VideoErrorCode>("VideoErrorCode");
  recorder_.layout = viewerVideoLayout;
  recorder_.notifyWindow = this;
}

ZunVideoX264::~ZunVideoX264() { stopRecord(); }

bool ZunVideoX264::startRecord(const QByteArray& path, int width, int height, int pixelFormat,
                               int bitDepth, double frameRate) {
  stopRecord();
  stopAsked_ = false;
  restartDue_ = false;
  recorder_.keepEveryFrame = everyFrame;
  pixelFormat_ = pixelFormat;
  bitDepth_ = bitDepth;
  return recorder_.Open(path.toStdString(), width, height, pixelFormat, bitDepth, frameRate);
}

bool ZunVideoX264::pushFrame(const void* data, uint32_t size, uint32_t dataKind) {
  if (!recorder_.running()) return false;
  if (dataKind == kDataPlain) return recorder_.PushFrame(data, size);
  // The encoder reads one 16-bit sample per pixel and channel: a frame is
  // widened only once the pacing took it.
  const size_t wide = recorder_.FrameBytes();
  if (!recorder_.Admit(static_cast<uint32_t>(wide))) return false;
  unpacked_.assign(wide, 0);
  if (!unpackSamples(dataKind, static_cast<uint32_t>(bitDepth_.load()), static_cast<uint32_t>(pixelFormat_.load()),
                     static_cast<const uint8_t*>(data), size, unpacked_.data(), unpacked_.size()))
    return false;
  return recorder_.Queue(unpacked_.data(), static_cast<uint32_t>(unpacked_.size()));
}

bool ZunVideoX264::stopRecord() {
  stopAsked_ = true;
  recorder_.Close();
  recorder_.Wait();
  return true;
}

QByteArray ZunVideoX264::nextFileName() {
  return QByteArray::fromStdString(recorder_.NextFileName());
}

void ZunVideoX264::Post(unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message != grabstudio::WM_VIDEO_STATUS) return;
  auto code = static_cast<VideoErrorCode>(lParam);
  if (wParam != grabstudio::VideoRecorder::kNoticeBeforeEnd) {
    // A recording that wrote no frame (all refused, or none came) did not succeed.
    if (code == VideoOk && recorder_.framesWritten() == 0) code = VideoWriteFailed;
    // It may go on in the next file when it ended by itself, once.
    restartDue_ = code != VideoOk && !stopAsked_;
  }
  emit signalErrorCode(code);
}
