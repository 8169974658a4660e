// A simulated USB3 Vision camera: the I/O controls of its interface go to
// Aravis' fake camera (memory reads and writes) and to its firmware store.
#include "sim/host/u3v_camera.h"

// The layer first: glib defines TRUE and FALSE as macros.
#include "kernel/core.h"
#include "sim/host/u3v_interface.h"

#include <arv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace sim::host {

namespace {
constexpr uint32_t kModelName = 0x68, kModelLength = 32;  // the description's DeviceModelName
constexpr double kDefaultFlashBytes = 16.0 * 1024 * 1024;
constexpr NTSTATUS kStoreFull = static_cast<NTSTATUS>(0xC000007F);  // STATUS_DISK_FULL
}  // namespace

// What the camera, its interface and each open file share. Each holds a shared pointer, so a file
// still open after the camera object is gone keeps the fake camera and the store alive; the last
// holder closes both. The lock serializes memory access and firmware writes from all open files.
struct U3vCamera::State {
  std::mutex lock;
  ArvFakeCamera* camera = nullptr;
  uint64_t flashBytes = 0;
  std::string flashFile;
  std::vector<uint8_t> flash;  // what was written so far
  FILE* store = nullptr;       // flashFile, opened at the first block and kept open

  ~State() {
    if (store) std::fclose(store);
    if (camera) g_object_unref(camera);
  }

  NTSTATUS Read(const void* in, win32::DWORD inLength, void* out, win32::DWORD outLength, win32::DWORD* returned) {
    u3v::MemoryRequest r{};
    if (inLength < sizeof r) return kernel::STATUS_INVALID_PARAMETER;
    std::memcpy(&r, in, sizeof r);
    // The request's address is checked before the cast below, which would otherwise cut it to its
    // low 32 bits and reach the wrong register.
    if (outLength < r.size || r.address > UINT32_MAX) return kernel::STATUS_INVALID_PARAMETER;
    std::lock_guard g(lock);
    if (!arv_fake_camera_read_memory(camera, static_cast<guint32>(r.address), r.size, out))
      return kernel::STATUS_INVALID_PARAMETER;
    *returned = r.size;
    return kernel::STATUS_SUCCESS;
  }

  NTSTATUS Write(const void* in, win32::DWORD inLength) {
    u3v::MemoryRequest r{};
    if (inLength < sizeof r) return kernel::STATUS_INVALID_PARAMETER;
    std::memcpy(&r, in, sizeof r);
    // The data follows the request in the same buffer. Subtracting can't wrap after the check
    // above, whereas adding the request's size to r.size might.
    if (inLength - sizeof r < r.size || r.address > UINT32_MAX) return kernel::STATUS_INVALID_PARAMETER;
    std::lock_guard g(lock);
    return arv_fake_camera_write_memory(camera, static_cast<guint32>(r.address), r.size,
                                        static_cast<const uint8_t*>(in) + sizeof r)
               ? kernel::STATUS_SUCCESS
               : kernel::STATUS_INVALID_PARAMETER;
  }

  NTSTATUS WriteFirmware(const void* in, win32::DWORD inLength) {
    if (inLength < sizeof(u3v::FirmwareBlock)) return kernel::STATUS_INVALID_PARAMETER;
    const auto* block = static_cast<const u3v::FirmwareBlock*>(in);
    // Widened to 64 bits before multiplying, so a large index can't wrap round to a low offset and
    // pass the size check.
    const uint64_t at = uint64_t{block->index} * u3v::kFirmwareBlockSize;
    if (at + u3v::kFirmwareBlockSize > flashBytes) return kStoreFull;
    std::lock_guard g(lock);
    // Blocks not written yet read as erased flash, in the file too.
    const uint64_t from = std::min<uint64_t>(flash.size(), at), to = at + u3v::kFirmwareBlockSize;
    // Writing index 3 when only block 0 is held grows the store to four blocks: 1 and 2 become
    // 0xFF, and the range to save runs from the end of block 0 to the end of block 3. Rewriting
    // block 0 later saves that block alone.
    if (flash.size() < to) flash.resize(to, 0xFF);
    std::copy(block->data, block->data + u3v::kFirmwareBlockSize, flash.begin() + static_cast<long>(at));
    return Keep(from, to) ? kernel::STATUS_SUCCESS : kernel::STATUS_UNSUCCESSFUL;
  }

  // Bytes [from, to) of the store into its file, at their place; flushed, so
  // the file holds every block the camera has taken.
  bool Keep(uint64_t from, uint64_t to) {
    // Without a file the store lives in memory only, and that counts as success. The caller holds
    // the lock.
    if (flashFile.empty()) return true;
    // Tried first because it keeps an existing file's contents; "w+b" empties the file, so it is
    // used only when this open fails.
    if (!store) store = std::fopen(flashFile.c_str(), "r+b");
    if (!store) store = std::fopen(flashFile.c_str(), "w+b");
    if (!store) return false;
    const size_t n = static_cast<size_t>(to - from);
    return std::fseek(store, static_cast<long>(from), SEEK_SET) == 0 &&
           std::fwrite(flash.data() + from, 1, n, store) == n && std::fflush(store) == 0;
  }
};

namespace {

class CameraFile : public win32::FileObject {
 public:
  explicit CameraFile(std::shared_ptr<U3vCamera::State> state) : state_(std::move(state)) {}
  NTSTATUS IoControl(win32::DWORD code, const void* in, win32::DWORD inLength, void* out, win32::DWORD outLength,
                     win32::DWORD* returned, win32::OVERLAPPED*) override {
    *returned = 0;
    // The count was zeroed above, so only a successful read reports bytes.
    switch (code) {
      case u3v::kReadMemory: return state_->Read(in, inLength, out, outLength, returned);
      case u3v::kWriteMemory: return state_->Write(in, inLength);
      case u3v::kWriteFirmware: return state_->WriteFirmware(in, inLength);
      default: return kernel::STATUS_INVALID_DEVICE_REQUEST;
    }
  }

 private:
  std::shared_ptr<U3vCamera::State> state_;
};

class CameraInterface : public win32::DeviceInterfaceTarget {
 public:
  explicit CameraInterface(std::shared_ptr<U3vCamera::State> state) : state_(std::move(state)) {}
  win32::OpenResult OpenInterface(std::string_view reference, const win32::OpenRequest&) override {
    // The interface has no named channels, so a path with anything after it is not found.
    if (!reference.empty()) return {nullptr, win32::ERROR_FILE_NOT_FOUND};
    // Each open gets its own file object over the same state; nothing here limits how many are
    // open.
    return {std::make_shared<CameraFile>(state_), win32::ERROR_SUCCESS};
  }

 private:
  std::shared_ptr<U3vCamera::State> state_;
};

}  // namespace

// Fills the state completely before registering the interface, since opens can reach it from then
// on. When the fake camera can't be created it returns null with nothing registered.
std::unique_ptr<U3vCamera> U3vCamera::Start(const BoardSpec& desc, unsigned number) {
  auto state = std::make_shared<State>();
  const std::string serial = desc.Get("serial", "VORNU3V" + std::to_string(number));
  state->camera = arv_fake_camera_new(serial.c_str());
  if (!state->camera) return nullptr;
  char model[kModelLength] = {};
  // Copies at most 31 characters, so the zeroed array keeps its final NUL; all 32 bytes are then
  // written, leaving no tail of an earlier name.
  std::strncpy(model, desc.Get("model", "USB3 Vision camera").c_str(), kModelLength - 1);
  arv_fake_camera_write_memory(state->camera, kModelName, kModelLength, model);
  // A negative size becomes 0, with which every firmware block is refused as not fitting.
  state->flashBytes = static_cast<uint64_t>(std::max(0.0, desc.Number("flash_bytes", kDefaultFlashBytes)));
  state->flashFile = desc.Get("flash_file");
  // The store keeps what an earlier run of the camera took.
  if (FILE* kept = state->flashFile.empty() ? nullptr : std::fopen(state->flashFile.c_str(), "rb")) {
    uint8_t chunk[u3v::kFirmwareBlockSize];
    // Stops at the end of the file or once the store has reached the flash size, so an oversized
    // file isn't loaded in full.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, kept)) > 0 && state->flash.size() < state->flashBytes;)
      state->flash.insert(state->flash.end(), chunk, chunk + n);
    std::fclose(kept);
  }
  auto camera = std::unique_ptr<U3vCamera>(new U3vCamera);
  camera->state_ = state;
  const std::string index = std::to_string(number);
  camera->node_ = win32::RegisterDeviceNode({"USB3 Vision camera", "USB port " + index, "SIM\\U3V\\" + index, nullptr});
  win32::RegisterDeviceInterface(camera->node_, u3v::kInterfaceClass, std::make_shared<CameraInterface>(state));
  return camera;
}

U3vCamera::~U3vCamera() {
  // Removes only the node; the state goes when its last holder does.
  if (node_) win32::RemoveDeviceNode(node_);
}

}  // namespace sim::host
