#include "video_recorder.h"

#include <x264.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include "notices.h"
#include "system_probe.h"

namespace grabstudio {

struct VideoRecorder::EncoderState {
  x264_param_t param{};
  x264_picture_t input{};
  x264_picture_t output{};
  uint8_t* ownPlane = nullptr;  // the plane x264 allocated, restored before cleaning
  bool pictureAllocated = false;
  x264_t* handle = nullptr;

  ~EncoderState() {
    if (handle) x264_encoder_close(handle);
    if (pictureAllocated) {
      input.img.plane[0] = ownPlane;
      x264_picture_clean(&input);
    }
  }
};

int VideoBitrateKbps(double frameRate, int width) {
  const int32_t widthBits = static_cast<int32_t>(static_cast<uint32_t>(width) * 4000u);
  const int64_t bits = static_cast<int64_t>(std::trunc(widthBits * frameRate / 30.0));
  return static_cast<int>(bits / 1000);
}

VideoLayout WorkbenchVideoLayout(int format) {
  switch (format) {
    case 0:
      return {X264_CSP_I400, 1, false};
    case 1:
      return {X264_CSP_BGR, 3, false};
    case 3:
      return {X264_CSP_RGB, 3, false};
    default:
      return {X264_CSP_BGRA, 4, false};  // 2 and 4
  }
}

size_t VideoRecorder::FrameBytes() const {
  std::lock_guard guard(lock_);
  return OpenFrameBytes();
}

size_t VideoRecorder::OpenFrameBytes() const {
  return static_cast<size_t>(width_) * height_ * layout_.samplesPerPixel *
         (sourceBits_ == 8 ? 1 : 2);
}

VideoRecorder::VideoRecorder() = default;

VideoRecorder::~VideoRecorder() { Close(); }

void VideoRecorder::StopThread() {
  running_ = false;
  {
    std::lock_guard guard(lock_);
    woken_ = true;
  }
  wakeEvent_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void VideoRecorder::Wait() {
  if (thread_.joinable()) thread_.join();
}

bool VideoRecorder::Open(const std::string& fileName, int width, int height, int format,
                         int sourceBits, double frameRate) {
  Close();
  const VideoLayout chosen = layout ? layout(format) : WorkbenchVideoLayout(format);
  if (chosen.samplesPerPixel == 0 || width <= 0 || height <= 0) return false;
  const SystemProbe& machine = probe ? *probe : SystemProbe::Default();
  const auto free = machine.FreeDiskBytes(fileName);
  if (!free || *free < kMinimumFreeDisk) return false;
  file_ = std::fopen(fileName.c_str(), "wb");
  if (!file_) return false;

  auto state = std::make_unique<EncoderState>();
  x264_param_t& p = state->param;
  // Any failure of the encoder's set-up closes the file again and removes
  // it: a recording that never started leaves no empty file behind.
  auto fail = [this, &fileName] {
    CloseFiles();
    std::error_code ignored;
    std::filesystem::remove(fileName, ignored);
    return false;
  };
  if (x264_param_default_preset(&p, "ultrafast", "zerolatency") < 0) return fail();
  const int bitrate = VideoBitrateKbps(frameRate, width);
  p.i_width = width;
  p.i_height = height;
  p.i_bitdepth = 8;
  p.i_threads = X264_THREADS_AUTO;
  p.i_bframe_pyramid = X264_B_PYRAMID_NORMAL;
  p.rc.i_rc_method = X264_RC_ABR;
  p.rc.i_qp_constant = 18;
  p.rc.i_bitrate = bitrate;
  p.rc.i_vbv_max_bitrate = 2 * bitrate;
  p.rc.i_vbv_buffer_size = bitrate;
  p.b_repeat_headers = 1;
  p.b_vfr_input = 0;
  p.i_fps_num = static_cast<uint32_t>(std::trunc(frameRate));
  p.i_csp = chosen.colourSpace;
  // The samples are the camera's values over 0..255; without the flag a
  // player takes them for video range and stretches (v - 16) * 255 / 219.
  p.vui.b_fullrange = 1;
  p.i_log_level = X264_LOG_WARNING;
  if (x264_param_apply_profile(&p, "high444") < 0) return fail();
  if (x264_picture_alloc(&state->input, p.i_csp, width, height) < 0) return fail();
  state->pictureAllocated = true;
  state->ownPlane = state->input.img.plane[0];
  state->handle = x264_encoder_open(&p);
  if (!state->handle) return fail();
  encoder_ = std::move(state);

  {
    // The frame callback reads the geometry and the pacing in Admit and Queue.
    std::lock_guard guard(lock_);
    frameRate_ = frameRate;
    width_ = width;
    height_ = height;
    layout_ = chosen;
    sourceBits_ = sourceBits;
    stopCode_ = 0;
    framesAccepted_ = 0;
    framesWritten_ = 0;
    bytesWritten_ = 0;
    memoryNoticePosted_ = false;
    start_ = clock();
    running_ = true;
  }
  if (splitIndex_ == 0) baseName_ = fileName;
  currentName_ = fileName;
  try {
    thread_ = std::thread(&VideoRecorder::EncoderThread, this);
  } catch (const std::system_error&) {
    // Without its encoder thread nothing would be written nor end the recording.
    running_ = false;
    return fail();
  }
  return true;
}

bool VideoRecorder::PushFrame(const void* data, uint32_t bytes) { return Admit(bytes) && Queue(data, bytes); }

bool VideoRecorder::Admit(uint32_t bytes) {
  if (paused || !running_ || stopCode_ != 0) return false;
  // A memory state that cannot be read refuses the frame as a full memory would.
  const int load = MemoryLoadWith(probe ? *probe : SystemProbe::Default(), bytes).value_or(100);
  bool tellMemory = false;
  {
    std::lock_guard guard(lock_);
    // The encoder reads exactly one picture: a frame of another size is refused.
    if (!running_ || bytes != OpenFrameBytes()) return false;
    if (load > kMemoryLoadLimit) {
      stopCode_ = kOutOfMemory;
      tellMemory = !std::exchange(memoryNoticePosted_, true);
    } else if (!keepEveryFrame) {
      // Frames due by now at the asked rate: milliseconds x rate / 1000.
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock() - start_);
      const double due = std::trunc(static_cast<double>(elapsed.count()) * frameRate_ / 1000.0);
      if (due < framesAccepted_) return false;
      ++framesAccepted_;
    }
  }
  if (load > kMemoryLoadLimit) {
    if (tellMemory) PostNotice(notifyWindow, WM_VIDEO_STATUS, kNoticeBeforeEnd, kOutOfMemory);
    return false;
  }
  return true;
}

bool VideoRecorder::Queue(const void* data, uint32_t bytes) {
  std::vector<uint8_t> frame;
  try {
    frame.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
  } catch (const std::bad_alloc&) {
    stopCode_ = kOutOfMemory;  // the recording ends and says why
    running_ = false;
    return false;
  }
  {
    std::lock_guard guard(lock_);
    // A frame admitted before the recording was opened again may have the
    // former geometry: it is not handed to the new one.
    if (!running_ || bytes != OpenFrameBytes()) return false;
    queue_.push_back(std::move(frame));
    woken_ = true;
  }
  wakeEvent_.notify_one();
  return true;
}

void VideoRecorder::EncoderThread() {
  while (stopCode_ == 0) {
    {
      std::unique_lock guard(lock_);
      wakeEvent_.wait_for(guard, std::chrono::milliseconds(100), [this] { return woken_; });
      woken_ = false;
    }
    for (;;) {
      std::vector<uint8_t> frame;
      {
        std::lock_guard guard(lock_);
        if (queue_.empty() || !running_) break;
        frame = std::move(queue_.front());
        queue_.pop_front();
      }
      if (!EncodeFrame(frame.data(), frame.size())) {
        running_ = false;
        break;
      }
    }
    if (!running_) break;
  }
  CloseFiles();
  running_ = false;
  PostNotice(notifyWindow, WM_VIDEO_STATUS, 0, stopCode_);
}

bool VideoRecorder::EncodeFrame(const uint8_t* frame, size_t bytes) {
  EncoderState& e = *encoder_;
  const size_t samples = static_cast<size_t>(width_) * height_ * layout_.samplesPerPixel;
  // A frame the picture cannot take ends the file as one that cannot be written.
  if (bytes < samples * (sourceBits_ == 8 ? 1 : 2)) {
    stopCode_ = kWriteFailed;
    return false;
  }
  if (sourceBits_ == 8 && !layout_.swapRedBlue) {
    e.input.img.plane[0] = const_cast<uint8_t*>(frame);
  } else if (sourceBits_ == 8) {
    swapped_.assign(frame, frame + samples);
    for (size_t i = 0; i + 2 < samples; i += static_cast<size_t>(layout_.samplesPerPixel))
      std::swap(swapped_[i], swapped_[i + 2]);
    e.input.img.plane[0] = swapped_.data();
  } else {
    const int shift = sourceBits_ - 8;
    uint8_t* to = e.ownPlane;
    for (size_t i = 0; i < samples; ++i) {
      uint16_t sample;
      std::memcpy(&sample, frame + 2 * i, 2);
      to[i] = static_cast<uint8_t>(sample >> shift);
    }
    if (layout_.swapRedBlue)
      for (size_t i = 0; i + 2 < samples; i += static_cast<size_t>(layout_.samplesPerPixel))
        std::swap(to[i], to[i + 2]);
    e.input.img.plane[0] = e.ownPlane;
  }
  x264_nal_t* nals = nullptr;
  int count = 0;
  const int n = x264_encoder_encode(e.handle, &nals, &count, &e.input, &e.output);
  e.input.img.plane[0] = e.ownPlane;
  // An encoder failure ends the file as one that cannot grow.
  if (n < 0 || bytesWritten_ + static_cast<uint64_t>(n) >= fileSizeLimit) {
    stopCode_ = kFileTooLarge;
    return false;
  }
  if (n == 0) return true;
  if (std::fwrite(nals[0].p_payload, static_cast<size_t>(n), 1, file_) != 1) {
    stopCode_ = kWriteFailed;
    return false;
  }
  bytesWritten_ += static_cast<uint64_t>(n);
  ++framesWritten_;
  return true;
}

void VideoRecorder::Close() {
  // The encoder thread ends first: it uses the encoder and the file up to its end.
  StopThread();
  CloseFiles();
}

void VideoRecorder::CloseFiles() {
  encoder_.reset();
  if (file_) std::fclose(file_);
  file_ = nullptr;
  std::lock_guard guard(lock_);
  queue_.clear();
}

std::string VideoRecorder::NextFileName() {
  // Always a numbered name, from 1 on: handing back the first file's own name
  // would overwrite the recording made so far. The number last used is tried
  // again first, as its file may never have been made.
  const std::string stem =
      baseName_.size() >= 5 ? baseName_.substr(0, baseName_.size() - 5) : baseName_;
  if (splitIndex_ == 0) splitIndex_ = 1;
  for (;; ++splitIndex_) {
    std::string name = stem + "_" + std::to_string(splitIndex_) + ".h264";
    if (!std::filesystem::exists(name)) return name;
  }
}

}  // namespace grabstudio
