// Streams and buffers. A stream hands its buffers to an Aravis stream while it
// runs; one delivery thread takes the filled ones, reports them to the
// callbacks and gives them back, so buffers come round in the order in which
// they were added.
#include <chrono>
#include <cstring>
#include <new>

#include "internal.h"
#include "u3v.h"

using namespace vornc;

namespace {

constexpr int kModule = ZUN_MODULE_STREAM;
ZUN_STATUS Fail(int code) { return Status(kModule, code); }

void Notify(ZunStream_* s, uint32_t event, ZunBuffer_* buffer) {
  ZunStream_::Callback c;
  {
    std::lock_guard guard(s->lock);
    c = s->callbacks[event];
  }
  if (c.function) c.function(buffer, c.context);
}

// Settable stream parameters besides the time-out, and their lowest value.
struct StreamParameter {
  uint32_t id;
  int64_t minimum;
};
constexpr StreamParameter kStreamParameters[] = {
    {ZUN_STREAM_START_MODE, 0},
    {ZUN_STREAM_TRANSFER_MODE, 0},
    {ZUN_STREAM_PACKET_RESEND_MAX_COUNT, 0},
    {ZUN_STREAM_PACKET_RESEND_TIMEOUT, 1},
    {ZUN_STREAM_BLOCK_MAX_RESEND_PACKETS, 0},
    {ZUN_STREAM_BLOCK_MAX_WAIT_PACKETS, 0},
    {ZUN_STREAM_RESEND_WINDOW_SIZE, 1},
    {ZUN_STREAM_PACKET_INTER_TIMEOUT, 1},
    {ZUN_STREAM_DETECTION_SAVE_RATE, 0},
    {ZUN_STREAM_DETECTION_SAVE_COUNT, 0},
};
constexpr size_t kDetectionPathBytes = 260;

const StreamParameter* FindParameter(uint32_t id) {
  for (const StreamParameter& p : kStreamParameters)
    if (p.id == id) return &p;
  return nullptr;
}

// The resend parameters that have an Aravis counterpart, on a GigE Vision
// stream, as set (unset ones keep Aravis' own). Caller holds the lock.
void ApplyResendParameters(ZunStream_* s) {
  if (!ARV_IS_GV_STREAM(s->arv.get())) return;
  GObject* gv = G_OBJECT(s->arv.get());
  const auto& p = s->parameters;
  if (auto it = p.find(ZUN_STREAM_PACKET_RESEND_MAX_COUNT); it != p.end())
    g_object_set(gv, "packet-resend",
                 it->second == 0 ? ARV_GV_STREAM_PACKET_RESEND_NEVER : ARV_GV_STREAM_PACKET_RESEND_ALWAYS, nullptr);
  if (auto it = p.find(ZUN_STREAM_PACKET_RESEND_TIMEOUT); it != p.end())
    g_object_set(gv, "packet-timeout", static_cast<guint>(it->second * 1000), nullptr);
  if (auto it = p.find(ZUN_STREAM_PACKET_INTER_TIMEOUT); it != p.end())
    g_object_set(gv, "frame-retention", static_cast<guint>(it->second * 1000), nullptr);
}

int IncompleteReason(ArvBufferStatus status) {
  switch (status) {
    case ARV_BUFFER_STATUS_TIMEOUT: return ZUN_INCOMPLETE_INTER_TIMEOUT;
    case ARV_BUFFER_STATUS_MISSING_PACKETS: return ZUN_INCOMPLETE_RESEND_LIMIT;
    case ARV_BUFFER_STATUS_SIZE_MISMATCH: return ZUN_INCOMPLETE_OVERFLOW;
    default: return ZUN_INCOMPLETE_OTHER;
  }
}

// The packets resent and lost since the previous frame, booked to `b`.
void CountPackets(ZunStream_* s, ZunBuffer_* b) {
  if (!ARV_IS_GV_STREAM(s->arv.get())) return;
  const uint64_t resent = arv_stream_get_info_uint64_by_name(s->arv.get(), "n_resent_packets");
  const uint64_t missing = arv_stream_get_info_uint64_by_name(s->arv.get(), "n_missing_packets");
  b->resentPackets = resent - s->resentAtLast;
  b->lostPackets = missing - s->missingAtLast;
  s->resentAtLast = resent;
  s->missingAtLast = missing;
}

// Frames and lines per second over spans of at least half a second of
// delivered frames (the worker's own state).
void MeasureRates(ZunStream_* s, const ZunBuffer_* b) {
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (s->spanFrames++ < 0) {
    s->spanStart = now;
    s->spanFrames = 0;
    return;
  }
  const double seconds = duration<double>(now - s->spanStart).count();
  if (seconds < 0.5) return;
  const double rate = static_cast<double>(s->spanFrames) / seconds;
  s->frameRate = static_cast<float>(rate);
  s->lineRate = static_cast<float>(rate * static_cast<double>(b->height));
  s->spanStart = now;
  s->spanFrames = 0;
}

// A peer-library object on the buffer's memory, which it holds until it goes.
ArvBuffer* NewObject(ZunBuffer_* b) {
  ArvBuffer* arv = arv_buffer_new_full(b->size, b->data.get(), b, nullptr);
  g_object_set_data_full(G_OBJECT(arv), "vornc-memory", new std::shared_ptr<uint8_t[]>(b->data),
                         [](gpointer held) { delete static_cast<std::shared_ptr<uint8_t[]>*>(held); });
  return arv;
}

void Push(ZunStream_* s, ZunBuffer_* b) {
  b->state = ZUN_BUFFER_EMPTY;
  if (arv_buffer_get_status(b->arv) != ARV_BUFFER_STATUS_CLEARED) {
    g_object_unref(b->arv);
    b->arv = NewObject(b);
  }
  arv_stream_push_buffer(s->arv.get(), ARV_BUFFER(g_object_ref(b->arv)));
}

// The next filled buffer, or null after the stream's time-out. The wait goes
// in slices so that a stop ends it: a camera that stopped sending (or a time-out
// of days) must not hold up ZunStreamStop.
ArvBuffer* NextBuffer(ZunStream_* s) {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(std::max<int64_t>(s->timeoutMs, 0));
  while (s->running) {
    const auto left = duration_cast<microseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return nullptr;
    const auto slice = std::min<microseconds>(left, milliseconds(100));
    if (ArvBuffer* arv = arv_stream_timeout_pop_buffer(s->arv.get(), static_cast<guint64>(slice.count())))
      return arv;
  }
  return nullptr;
}

void Deliver(ZunStream_* s) {
  uint32_t remaining = s->frameCount;
  while (s->running) {
    ArvBuffer* arv = NextBuffer(s);
    if (!s->running) {
      if (arv) g_object_unref(arv);
      break;
    }
    if (!arv) {
      Notify(s, ZUN_STREAM_TIMEOUT, nullptr);
      continue;
    }
    auto* b = static_cast<ZunBuffer_*>(const_cast<void*>(arv_buffer_get_user_data(arv)));
    g_object_unref(arv);  // the stream's reference; the buffer keeps its own
    const ArvBufferStatus status = arv_buffer_get_status(arv);
    // The peer library hands back, untouched, the buffer it took for a block
    // whose first packet it cannot read: no frame came into it, and none is told.
    if (status == ARV_BUFFER_STATUS_CLEARED) {
      if (s->running) Push(s, b);
      continue;
    }
    // Incomplete frames keep their block id too: the next one follows it. A
    // frame whose leader packet never came has no id (0, the fresh object's).
    b->frameId = arv_buffer_get_frame_id(arv);
    b->timestamp = arv_buffer_get_timestamp(arv);
    CountPackets(s, b);
    b->reason = status == ARV_BUFFER_STATUS_SUCCESS ? ZUN_INCOMPLETE_NONE : IncompleteReason(status);
    if (status == ARV_BUFFER_STATUS_SUCCESS) {
      size_t size = 0;
      arv_buffer_get_data(arv, &size);
      b->filled = size;
      b->state = ZUN_BUFFER_COMPLETE;
      s->delivered++;
      s->bytes += static_cast<int64_t>(size);
      MeasureRates(s, b);
      Notify(s, ZUN_STREAM_END_OF_FRAME, b);
    } else {
      b->state = ZUN_BUFFER_INCOMPLETE;
      s->lost++;
      // What arrived stays readable: the frame's size, its missing parts stale.
      b->filled = b->size;
      Notify(s, status == ARV_BUFFER_STATUS_MISSING_PACKETS ? ZUN_STREAM_FRAME_LOST : ZUN_STREAM_IMAGE_DATA_ERROR, b);
      // The frame's end is told for every frame, so that a reader that
      // registers no loss events still meets each buffer in its turn.
      Notify(s, ZUN_STREAM_END_OF_FRAME, b);
    }
    if (remaining != 0xFFFFFFFF && b->state == ZUN_BUFFER_COMPLETE && --remaining == 0) {
      Notify(s, ZUN_STREAM_END_OF_STREAM, nullptr);
      break;
    }
    if (s->running) Push(s, b);
  }
}

ZUN_STATUS Command(ZUN_DEVICE device, const char* name) {
  Error error;
  arv_device_execute_command(device->device.get(), name, error.out());
  return error.Status(ZUN_MODULE_ACQUISITION);
}

}  // namespace

extern "C" {

ZUN_STATUS ZunBufferNew(int64_t width, int64_t height, uint32_t format, ZUN_BUFFER* buffer) {
  if (!buffer) return Status(ZUN_MODULE_BUFFER, ZUN_ERR_INVALID_PARAMETER);
  *buffer = nullptr;
  // Byte 1 is what a pixel occupies; byte 2 counts only its significant bits.
  const uint32_t bits = (format >> 8) & 0xFF;
  if (width <= 0 || height <= 0 || bits == 0 || width > (int64_t{1} << 20) || height > (int64_t{1} << 24))
    return Status(ZUN_MODULE_BUFFER, ZUN_ERR_INVALID_PARAMETER);
  auto b = std::make_unique<ZunBuffer_>();
  b->width = width;
  b->height = height;
  b->format = format;
  b->size = static_cast<size_t>((width * height * bits + 7) / 8);
  b->data.reset(new (std::nothrow) uint8_t[b->size]);
  if (!b->data) return Status(ZUN_MODULE_BUFFER, ZUN_ERR_NO_MEMORY);
  b->arv = NewObject(b.get());
  *buffer = b.release();
  return ZUN_OK;
}

ZUN_STATUS ZunBufferFree(ZUN_BUFFER buffer) {
  if (!buffer) return Status(ZUN_MODULE_BUFFER, ZUN_ERR_INVALID_HANDLE);
  g_object_unref(buffer->arv);
  delete buffer;
  return ZUN_OK;
}

ZUN_STATUS ZunBufferGetPrm(ZUN_BUFFER b, uint32_t id, void* value) {
  if (!b) return Status(ZUN_MODULE_BUFFER, ZUN_ERR_INVALID_HANDLE);
  if (!value) return Status(ZUN_MODULE_BUFFER, ZUN_ERR_INVALID_PARAMETER);
  int64_t v = 0;
  switch (id) {
    case ZUN_BUFFER_WIDTH: v = b->width; break;
    case ZUN_BUFFER_HEIGHT: v = b->height; break;
    case ZUN_BUFFER_FORMAT: v = b->format; break;
    case ZUN_BUFFER_SIZE: v = static_cast<int64_t>(b->size); break;
    case ZUN_BUFFER_FILLED: v = static_cast<int64_t>(b->filled.load()); break;
    case ZUN_BUFFER_FRAME_ID: v = static_cast<int64_t>(b->frameId.load()); break;
    case ZUN_BUFFER_TIMESTAMP: v = static_cast<int64_t>(b->timestamp.load()); break;
    case ZUN_BUFFER_STATE: v = b->state; break;
    case ZUN_BUFFER_INCOMPLETE_REASON: v = b->reason; break;
    case ZUN_BUFFER_RESENT_PACKETS: v = static_cast<int64_t>(b->resentPackets.load()); break;
    case ZUN_BUFFER_LOST_PACKETS: v = static_cast<int64_t>(b->lostPackets.load()); break;
    // No transport of this layer carries per-frame extended data.
    case ZUN_BUFFER_EXTENDED_DATA: return Status(ZUN_MODULE_BUFFER, ZUN_ERR_NOT_IMPLEMENTED);
    case ZUN_BUFFER_DATA: *static_cast<const void**>(value) = b->data.get(); return ZUN_OK;
    default: return Status(ZUN_MODULE_BUFFER, ZUN_ERR_INVALID_PARAMETER);
  }
  std::memcpy(value, &v, sizeof v);
  return ZUN_OK;
}

ZUN_STATUS ZunBufferRead(ZUN_BUFFER b, uint64_t offset, void* destination, uint64_t size) {
  if (!b) return Status(ZUN_MODULE_BUFFER, ZUN_ERR_INVALID_HANDLE);
  if (!destination && size) return Status(ZUN_MODULE_BUFFER, ZUN_ERR_INVALID_PARAMETER);
  if (offset > b->size || size > b->size - offset) return Status(ZUN_MODULE_BUFFER, ZUN_ERR_OUT_OF_RANGE);
  std::memcpy(destination, b->data.get() + offset, size);
  return ZUN_OK;
}

ZUN_STATUS ZunDevGetStreamCount(ZUN_DEVICE device, uint32_t* count) {
  if (!device) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!count) return Fail(ZUN_ERR_INVALID_PARAMETER);
  // Cameras behind a board or its serial port send their images through the
  // board; the layer's simulated USB3 Vision cameras send none.
  const Transport t = device->entry.transport;
  const bool layerUsb = t == Transport::U3V && u3v::IsLayerDevice(device->entry.id);
  gint64 channels = t == Transport::CL || t == Transport::CXP || t == Transport::KWB || layerUsb ? 0 : 1;
  if (device->entry.transport == Transport::GigE) {
    const auto hold = vornc::Hold(*device);
    Error error;
    gint64 n = arv_device_get_integer_feature_value(device->device.get(), "GevStreamChannelCount", error.out());
    if (!error && n > 0) channels = n;
  }
  *count = static_cast<uint32_t>(channels);
  return ZUN_OK;
}

ZUN_STATUS ZunDevAllocStream(ZUN_DEVICE device, uint32_t index, ZUN_BUFFER firstBuffer, ZUN_STREAM* stream) {
  if (!stream) return Fail(ZUN_ERR_INVALID_PARAMETER);
  *stream = nullptr;
  if (!device) return Fail(ZUN_ERR_INVALID_HANDLE);
  uint32_t count = 0;
  ZunDevGetStreamCount(device, &count);
  if (index >= count) return Fail(ZUN_ERR_INVALID_ID);
  auto s = std::make_unique<ZunStream_>();
  s->device = device;
  s->index = index;
  if (firstBuffer) s->buffers.push_back(firstBuffer);
  *stream = s.release();
  return ZUN_OK;
}

ZUN_STATUS ZunDevFreeStream(ZUN_STREAM stream) {
  if (!stream) return Fail(ZUN_ERR_INVALID_HANDLE);
  ZunStreamStop(stream);
  delete stream;
  return ZUN_OK;
}

ZUN_STATUS ZunStreamAddBuffer(ZUN_STREAM s, ZUN_BUFFER b) {
  if (!s || !b) return Fail(ZUN_ERR_INVALID_HANDLE);
  std::lock_guard guard(s->lock);
  if (s->running) return Fail(ZUN_ERR_STREAM_RUNNING);
  for (ZunBuffer_* have : s->buffers)
    if (have == b) return Fail(ZUN_ERR_INVALID_PARAMETER);
  s->buffers.push_back(b);
  return ZUN_OK;
}

ZUN_STATUS ZunStreamRemoveBuffer(ZUN_STREAM s, ZUN_BUFFER b) {
  if (!s || !b) return Fail(ZUN_ERR_INVALID_HANDLE);
  std::lock_guard guard(s->lock);
  if (s->running) return Fail(ZUN_ERR_STREAM_RUNNING);
  auto it = std::find(s->buffers.begin(), s->buffers.end(), b);
  if (it == s->buffers.end()) return Fail(ZUN_ERR_INVALID_PARAMETER);
  s->buffers.erase(it);
  return ZUN_OK;
}

ZUN_STATUS ZunStreamRegisterCallback(ZUN_STREAM s, uint32_t event, ZUN_STREAM_CALLBACK callback, void* context) {
  if (!s) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (event > ZUN_STREAM_IMAGE_DATA_ERROR || !callback) return Fail(ZUN_ERR_INVALID_PARAMETER);
  std::lock_guard guard(s->lock);
  s->callbacks[event] = {callback, context};
  return ZUN_OK;
}

ZUN_STATUS ZunStreamUnregisterCallback(ZUN_STREAM s, uint32_t event) {
  if (!s) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (event > ZUN_STREAM_IMAGE_DATA_ERROR) return Fail(ZUN_ERR_INVALID_PARAMETER);
  std::lock_guard guard(s->lock);
  s->callbacks[event] = {};
  return ZUN_OK;
}

ZUN_STATUS ZunStreamStart(ZUN_STREAM s, uint32_t frameCount) {
  if (!s) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (frameCount == 0) return Fail(ZUN_ERR_INVALID_PARAMETER);
  std::lock_guard guard(s->lock);
  if (s->running || s->worker.joinable()) return Fail(ZUN_ERR_STREAM_RUNNING);
  if (s->buffers.empty()) return Fail(ZUN_ERR_NO_RESOURCE);
  // Creating the stream and starting it read and write the camera's features.
  const auto hold = vornc::Hold(*s->device);
  Error error;
  s->arv.reset(arv_device_create_stream(s->device->device.get(), nullptr, nullptr, error.out()));
  if (!s->arv) return error ? error.Status(kModule) : Fail(ZUN_ERR_NO_RESOURCE);
  s->frameCount = frameCount;
  s->resentAtLast = s->missingAtLast = 0;
  s->frameRate = s->lineRate = 0;
  s->spanFrames = -1;
  ApplyResendParameters(s);
  for (ZunBuffer_* b : s->buffers) Push(s, b);
  Error mode;
  arv_device_set_string_feature_value(s->device->device.get(), "AcquisitionMode", "Continuous", mode.out());
  if (ZUN_STATUS st = Command(s->device, "AcquisitionStart"); st != ZUN_OK) {
    s->arv.reset();
    return st;
  }
  s->running = true;
  s->worker = std::thread(Deliver, s);
  return ZUN_OK;
}

ZUN_STATUS ZunStreamStop(ZUN_STREAM s) {
  if (!s) return Fail(ZUN_ERR_INVALID_HANDLE);
  std::thread worker;
  {
    std::lock_guard guard(s->lock);
    if (!s->arv) return ZUN_OK;
    s->running = false;
    worker = std::move(s->worker);
  }
  // Not under the lock: the worker's callbacks take it.
  if (worker.joinable()) worker.join();
  std::lock_guard guard(s->lock);
  const auto hold = vornc::Hold(*s->device);
  const ZUN_STATUS status = Command(s->device, "AcquisitionStop");
  s->arv.reset();  // drops the stream's references to the queued buffers
  return status;
}

ZUN_STATUS ZunStreamGetPrm(ZUN_STREAM s, uint32_t id, int64_t* value) {
  if (!s) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!value) return Fail(ZUN_ERR_INVALID_PARAMETER);
  switch (id) {
    case ZUN_STREAM_FRAMES_DELIVERED: *value = s->delivered; return ZUN_OK;
    case ZUN_STREAM_FRAMES_LOST: *value = s->lost; return ZUN_OK;
    case ZUN_STREAM_BYTES_DELIVERED: *value = s->bytes; return ZUN_OK;
    case ZUN_STREAM_BUFFER_COUNT: {
      std::lock_guard guard(s->lock);
      *value = static_cast<int64_t>(s->buffers.size());
      return ZUN_OK;
    }
    case ZUN_STREAM_TIMEOUT_MS: *value = s->timeoutMs; return ZUN_OK;
    case ZUN_STREAM_FRAME_RATE:
    case ZUN_STREAM_LINE_RATE: {
      const float rate = id == ZUN_STREAM_FRAME_RATE ? s->frameRate.load() : s->lineRate.load();
      *value = 0;
      std::memcpy(value, &rate, sizeof rate);
      return ZUN_OK;
    }
    default: {
      if (!FindParameter(id)) return Fail(ZUN_ERR_INVALID_PARAMETER);
      std::lock_guard guard(s->lock);
      const auto it = s->parameters.find(id);
      if (it == s->parameters.end()) return Fail(ZUN_ERR_NOT_INITIALIZED);
      *value = it->second;
      return ZUN_OK;
    }
  }
}

ZUN_STATUS ZunStreamSetPrm(ZUN_STREAM s, uint32_t id, const void* value) {
  if (!s) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!value) return Fail(ZUN_ERR_INVALID_PARAMETER);
  std::lock_guard guard(s->lock);
  if (s->running) return Fail(ZUN_ERR_STREAM_RUNNING);
  if (id == ZUN_STREAM_DETECTION_SAVE_PATH) {
    const auto* text = static_cast<const char*>(value);
    const size_t length = strnlen(text, kDetectionPathBytes);
    if (length == kDetectionPathBytes) return Fail(ZUN_ERR_OUT_OF_RANGE);
    s->detectionSavePath.assign(text, length);
    return ZUN_OK;
  }
  int64_t v = 0;
  std::memcpy(&v, value, sizeof v);
  if (id == ZUN_STREAM_TIMEOUT_MS) {
    if (v <= 0) return Fail(ZUN_ERR_INVALID_PARAMETER);
    s->timeoutMs = v;
    return ZUN_OK;
  }
  const StreamParameter* p = FindParameter(id);
  if (!p) return Fail(ZUN_ERR_INVALID_PARAMETER);
  if (v < p->minimum || v > int64_t{0xFFFFFFFF}) return Fail(ZUN_ERR_OUT_OF_RANGE);
  s->parameters[id] = v;
  return ZUN_OK;
}

ZUN_STATUS ZunStreamGetText(ZUN_STREAM s, uint32_t id, char* text, uint32_t* size) {
  if (!s) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!size || id != ZUN_STREAM_DETECTION_SAVE_PATH) return Fail(ZUN_ERR_INVALID_PARAMETER);
  std::lock_guard guard(s->lock);
  return CopyText(s->detectionSavePath, text, size, kModule);
}

ZUN_STATUS ZunStreamGetAffinity(ZUN_STREAM s, uint8_t* enabled, uint64_t* cpuMask) {
  if (!s) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!enabled || !cpuMask) return Fail(ZUN_ERR_INVALID_PARAMETER);
  *enabled = 0;
  *cpuMask = 0;
  return ZUN_OK;
}

}  // extern "C"
