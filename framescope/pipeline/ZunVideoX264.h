// Records the live frames as an H.264 elementary stream (".h264") on the
// workbench's recorder, with the viewer's pixel format codes, and tells the
// main window how each recording ended.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <atomic>
#include <vector>

#include "FrameBuffer.h"
#include "notices.h"
#include "video_recorder.h"

enum VideoErrorCode : int {
  VideoOk = 0,
  VideoOutOfMemory = 1,
  VideoFileTooLarge = 2,
  VideoWriteFailed = 3
};
Q_DECLARE_METATYPE(VideoErrorCode)

// The viewer's codes: 0 and 1 mono, 2 RGB, 3 RGB plus a fourth sample, 4 BGR,
// 5 BGR plus a fourth sample; others cannot be recorded.
grabstudio::VideoLayout viewerVideoLayout(int pixelFormat);

class ZunVideoX264 : public QObject, private grabstudio::NoticeTarget {
  Q_OBJECT
 public:
  explicit ZunVideoX264(QObject* parent = nullptr);
  ~ZunVideoX264() override;

  // `path` in the file system's encoding. False when the disk is short of
  // space, the file or the encoder cannot be opened, or the format is unknown.
  bool startRecord(const QByteArray& path, int width, int height, int pixelFormat, int bitDepth,
                   double frameRate);
  // False when the frame was not queued (not recording, paced out, refused).
  // Packed samples (`dataKind` as the frame store's) are widened to the
  // 16-bit samples the encoder narrows; one feeding thread at a time.
  bool pushFrame(const void* data, uint32_t size, uint32_t dataKind = kDataPlain);
  bool stopRecord();
  // The next file of the series: the first name "<base>_<n>.h264" not on disk.
  QByteArray nextFileName();
  // The user starts a new recording: names start again from the first file's.
  void newSeries() { recorder_.StartNewSeries(); }

  // True once for a recording that ended by itself on an error (the memory
  // guard reports its code twice: only one of them restarts).
  bool takeRestart() { return restartDue_.exchange(false); }

  bool everyFrame = false;  // false: frames are taken at the frame rate
  grabstudio::VideoRecorder& recorder() { return recorder_; }

 signals:
  void signalErrorCode(VideoErrorCode code);

 private:
  void Post(unsigned message, uintptr_t wParam, intptr_t lParam) override;
  void PostText(unsigned, std::string) override {}

  grabstudio::VideoRecorder recorder_;
  std::atomic<int> pixelFormat_{0}, bitDepth_{8};  // of the open recording
  std::vector<uint8_t> unpacked_;                  // the feeding thread's widened frame
  std::atomic<bool> stopAsked_{false};             // the recording was ended by stopRecord
  std::atomic<bool> restartDue_{false};
};
