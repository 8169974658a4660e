// Inner records of the camera library: devices, features, streams, buffers.
#pragma once

#include <arv.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "events.h"
#include "vornc/vornc.h"

namespace vornc {

constexpr ZUN_STATUS Status(int module, int code) { return code == 0 ? 0 : (module << 20) | code; }

// Copies text into a caller's buffer of *size bytes: never more than *size
// bytes are written, the text is always terminated when *size > 0, and *size
// says how many bytes the whole text needs. A short buffer is a failure.
ZUN_STATUS CopyText(std::string_view text, char* out, uint32_t* size, int module);
// Fixed-size record fields: cut to the field and terminated.
void CopyField(std::string_view text, char* field, size_t capacity);
template <size_t N>
void CopyField(std::string_view text, char (&field)[N]) { CopyField(text, field, N); }

// Owns one GError; Status() maps it onto a library status.
class Error {
 public:
  Error() = default;
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  ~Error() { if (error_) g_error_free(error_); }
  GError** out() { return &error_; }
  const GError* get() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }
  const char* message() const { return error_ ? error_->message : ""; }
  ZUN_STATUS Status(int module) const;

 private:
  GError* error_ = nullptr;
};

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const { if (object) g_object_unref(object); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Where a device of the list comes from.
enum class Transport { GigE, U3V, CL, CXP, KWB };  // the last two: cameras behind boards

struct DeviceEntry {
  Transport transport;
  std::string id;  // the Aravis device identifier; for Camera Link the CLProtocol one
  ZUN_DEVICE_INFO info;
  ZUN_GIGE_DEVICE_INFO gige;
  ZUN_U3V_DEVICE_INFO u3v;
  ZUN_CL_DEVICE_INFO cl;
  ZUN_BOARD_DEVICE_INFO board;
};

// The manager's device list, refreshed by ZunManGetDeviceCount.
bool Initialized();
bool FindEntry(uint32_t index, DeviceEntry* entry);
// After a write through the library: the device's events learn of it.
void NoteWrite(ZunDevice_& device);

}  // namespace vornc

struct ZunDevice_ {
  vornc::GPtr<ArvDevice> device;
  ArvGc* genicam = nullptr;  // owned by the device
  vornc::DeviceEntry entry;
  // Features in the order of the category tree, with the category each was found in.
  struct Listed {
    std::string name;
    std::string category;
  };
  std::vector<Listed> features;
  std::atomic<int64_t> heartbeatMs{3000};
  // Aravis' feature engine is not safe across threads: every evaluation of
  // a feature's value (which reads the device) holds this.
  std::recursive_mutex access;
  // Last, so that its thread has ended before the rest goes.
  std::unique_ptr<vornc::DeviceEvents> events;
};

struct ZunFeature_ {
  ZunDevice_* device;
  ArvGcFeatureNode* node;
  std::string category;
};

namespace vornc {
inline std::unique_lock<std::recursive_mutex> Hold(ZunDevice_& device) {
  return std::unique_lock<std::recursive_mutex>(device.access);
}
inline std::unique_lock<std::recursive_mutex> Hold(ZUN_FEATURE f) {
  return f ? Hold(*f->device) : std::unique_lock<std::recursive_mutex>();
}
}  // namespace vornc

struct ZunBuffer_ {
  // The frame's memory, and the peer library's object on it for the current
  // use: a fresh one for every use, so that one handed back cleared shows that
  // no frame came into it. Streams hold their own reference to the object while
  // it is queued, and each object holds the memory, which so outlives a buffer
  // freed while a stream still has it.
  std::shared_ptr<uint8_t[]> data;
  ArvBuffer* arv = nullptr;
  int64_t width = 0;
  int64_t height = 0;
  uint32_t format = 0;
  size_t size = 0;
  std::atomic<int> state{ZUN_BUFFER_EMPTY};
  std::atomic<uint64_t> filled{0};
  std::atomic<uint64_t> frameId{0};
  std::atomic<uint64_t> timestamp{0};
  std::atomic<int> reason{ZUN_INCOMPLETE_NONE};
  std::atomic<uint64_t> resentPackets{0};  // of the last frame
  std::atomic<uint64_t> lostPackets{0};
};

struct ZunStream_ {
  ZunDevice_* device = nullptr;
  uint32_t index = 0;
  std::mutex lock;  // buffers, callbacks, start and stop
  std::vector<ZunBuffer_*> buffers;
  struct Callback {
    ZUN_STREAM_CALLBACK function = nullptr;
    void* context = nullptr;
  };
  Callback callbacks[5];
  vornc::GPtr<ArvStream> arv;
  std::thread worker;
  std::atomic<bool> running{false};
  std::atomic<int64_t> delivered{0};
  std::atomic<int64_t> lost{0};
  std::atomic<int64_t> bytes{0};
  int64_t timeoutMs = 1000;
  uint32_t frameCount = 0xFFFFFFFF;
  // Set parameters other than the time-out, by id (under lock).
  std::map<uint32_t, int64_t> parameters;
  std::string detectionSavePath;
  // The Aravis stream's packet counters at the last delivered frame.
  uint64_t resentAtLast = 0, missingAtLast = 0;
  // Measured rates, and the worker's span they are measured over.
  std::atomic<float> frameRate{0}, lineRate{0};
  std::chrono::steady_clock::time_point spanStart;
  int64_t spanFrames = -1;  // frames since spanStart; -1 before the first
};
