/*
 * Carries requests from callers to a device and back, and keeps the files, share modes and device
 * names they depend on. A user call on a UserFile becomes a Request, which IoCallDriver
 * dispatches; Request::Complete then copies buffered output, runs the completion routine, wakes
 * waiters and advances the queue. Completion and cancellation meet under the request's mutex, and
 * callbacks run outside it. OpenFile and CloseFile must be paired, since they maintain the share
 * list and the count of open files that Device::Restart consults.
 */
#include "kernel/io.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kernel {

// ---------------------------------------------------------------------------
// Requests

std::shared_ptr<Request> Request::Build(MajorFunction major, std::shared_ptr<File> file, Mode mode,
                                        uint32_t code, const void* in, uint32_t inLength,
                                        void* out, uint32_t outLength,
                                        Buffering readWriteBuffering) {
  // The caller's buffers are kept as plain pointers, so they must stay valid until the request
  // completes.
  std::shared_ptr<Request> r(new Request);
  r->major_ = major;
  r->mode_ = mode;
  r->code_ = code;
  r->file_ = std::move(file);
  r->userIn_ = in;
  r->userOut_ = out;
  // A null pointer forces its length to zero, so later code can rely on a nonzero length having a
  // buffer.
  r->inLength_ = in ? inLength : 0;
  r->outLength_ = out ? outLength : 0;
  if (major == MajorFunction::DeviceControl || major == MajorFunction::InternalDeviceControl) {
    // The low two bits of a control code select the transfer method: 0 is buffered, 3 is neither,
    // and 1 and 2 are the two direct forms.
    switch (code & 3) {
      case win32::METHOD_BUFFERED: r->buffering_ = Buffering::Buffered; break;
      case win32::METHOD_NEITHER: r->buffering_ = Buffering::Neither; break;
      default: r->buffering_ = Buffering::Direct; break;
    }
  } else if (major == MajorFunction::Read || major == MajorFunction::Write) {
    r->buffering_ = readWriteBuffering;
  }
  // Buffered: one system buffer for both directions. Direct I/O controls
  // still buffer their input.
  if (r->buffering_ == Buffering::Buffered)
    r->system_.assign(std::max(r->inLength_, r->outLength_), 0);
  else if (r->buffering_ == Buffering::Direct && major != MajorFunction::Read &&
           major != MajorFunction::Write)
    r->system_.assign(r->inLength_, 0);
  // With 16 bytes of input and 64 of output, a buffered control gets a 64-byte system buffer
  // holding the input followed by 48 zero bytes, so output the driver leaves unwritten does not
  // expose old memory.
  if (!r->system_.empty() && r->inLength_) std::memcpy(r->system_.data(), in, r->inLength_);
  return r;
}

namespace {
// The results are cleared first, so a failed call does not leave old values behind. An empty
// buffer fails even when the minimum is 0.
NTSTATUS Give(void* p, size_t len, size_t minimum, void** buffer, size_t* length) {
  if (buffer) *buffer = nullptr;
  if (length) *length = 0;
  if (!p || len == 0 || len < minimum) return STATUS_BUFFER_TOO_SMALL;
  if (buffer) *buffer = p;
  if (length) *length = len;
  return STATUS_SUCCESS;
}
}  // namespace

NTSTATUS Request::RetrieveInputBuffer(size_t minimum, void** buffer, size_t* length) {
  if (buffering_ == Buffering::Neither) return STATUS_INVALID_DEVICE_REQUEST;
  if (major_ == MajorFunction::Read) return STATUS_INVALID_DEVICE_REQUEST;
  // An empty system buffer means the input was not copied, as for a direct write, and the caller's
  // own memory is used.
  void* p = system_.empty() ? const_cast<void*>(userIn_) : system_.data();
  return Give(p, inLength_, minimum, buffer, length);
}

NTSTATUS Request::RetrieveOutputBuffer(size_t minimum, void** buffer, size_t* length) {
  if (buffering_ == Buffering::Neither) return STATUS_INVALID_DEVICE_REQUEST;
  if (major_ == MajorFunction::Write) return STATUS_INVALID_DEVICE_REQUEST;
  // In buffered mode this is the same memory as the input, so a driver must finish reading its
  // input before it writes output there.
  void* p = buffering_ == Buffering::Buffered ? static_cast<void*>(system_.data()) : userOut_;
  return Give(p, outLength_, minimum, buffer, length);
}

void Request::Complete(NTSTATUS status, ULONG_PTR information) {
  // Keeps the request alive to the end of this function, even if a callback drops the last other
  // reference.
  auto self = shared_from_this();
  std::function<void(Request&)> routine;
  std::function<void()> queueDone;
  {
    std::lock_guard g(mutex_);
    // The first completion wins; later calls return without changing the status or running
    // callbacks again.
    if (completed_.load()) return;
    status_ = status;
    information_ = information;
    cancel_ = nullptr;
    // Warnings still copy data back, errors do not. The copy is capped at the output length:
    // information of 100 with a 64-byte buffer copies 64 bytes, while Information() still reports
    // 100.
    if (buffering_ == Buffering::Buffered && userOut_ && !NT_ERROR(status)) {
      size_t n = std::min<size_t>(information, outLength_);
      if (n) std::memcpy(userOut_, system_.data(), n);
    }
    routine = std::move(completion_);
    queueDone = std::move(queueDone_);
    completed_ = true;
  }
  // Runs before done_ is set, so a waiter wakes after the routine has finished. Both callbacks run
  // without the lock because they may call back into this request or start the next one.
  if (routine) routine(*this);
  done_.Set();
  if (queueDone) queueDone();
}

bool Request::Wait(uint32_t milliseconds) { return done_.Wait(milliseconds); }

void Request::SetCompletionRoutine(std::function<void(Request&)> routine) {
  // Set this before dispatching the request; a routine installed after completion is not run.
  std::lock_guard g(mutex_);
  completion_ = std::move(routine);
}

// If cancellation came first, the routine runs right here instead of being stored, and it does so
// after the lock is released because it will usually call Complete, which takes the same mutex.
void Request::MarkCancelable(std::function<void(Request&)> cancel) {
  bool runNow = false;
  {
    std::lock_guard g(mutex_);
    if (cancelled_.load())
      runNow = true;
    else
      cancel_ = std::move(cancel);
  }
  if (runNow && cancel) cancel(*this);
}

// Decides who finishes the request. Success means the caller has it back; STATUS_CANCELLED means
// Cancel has already taken the routine out, and the caller must leave the request alone.
NTSTATUS Request::UnmarkCancelable() {
  std::lock_guard g(mutex_);
  if (cancelled_.load() && !cancel_) return STATUS_CANCELLED;
  cancel_ = nullptr;
  return STATUS_SUCCESS;
}

void Request::Cancel() {
  auto self = shared_from_this();
  std::function<void(Request&)> routine;
  {
    std::lock_guard g(mutex_);
    if (completed_.load() || cancelled_.load()) return;
    cancelled_ = true;
    // Taking the routine under the lock ensures that either this call or UnmarkCancelable gets it,
    // not both. With no routine stored only the flag is set, which the driver can see through
    // IsCanceled.
    routine = std::move(cancel_);
    cancel_ = nullptr;
  }
  if (routine) routine(*this);
}

// The caller must keep its own reference, because the request is read after it has been handed to
// the device. STATUS_PENDING describes the moment of the check; completion may follow at once on
// another thread.
NTSTATUS IoCallDriver(DeviceObject& device, std::shared_ptr<Request> request) {
  Request& r = *request;
  device.Dispatch(std::move(request));
  return r.Completed() ? r.FinalStatus() : STATUS_PENDING;
}

// ---------------------------------------------------------------------------
// Share access and files

namespace {
// GENERIC_ALL is in both masks, so such an open counts as reader and writer.
constexpr uint32_t kReadBits = win32::GENERIC_READ | 0x10000000 /*GENERIC_ALL*/ | 0x1;
constexpr uint32_t kWriteBits = win32::GENERIC_WRITE | 0x10000000 | 0x2 | 0x4;
bool Reads(uint32_t access) { return (access & kReadBits) != 0; }
bool Writes(uint32_t access) { return (access & kWriteBits) != 0; }
}  // namespace

NTSTATUS DeviceObject::CheckShareAccess(const std::string& name, uint32_t access, uint32_t share) {
  std::lock_guard g(shareMutex_);
  for (const ShareEntry& e : opens_) {
    if (e.name != name) continue;
    // Checks both directions: the new access against what earlier opens share, then their access
    // against what the new one shares. If an open shares reading only, a second one asking for
    // GENERIC_WRITE is refused whatever it shares itself.
    if ((Reads(access) && !(e.share & win32::FILE_SHARE_READ)) ||
        (Writes(access) && !(e.share & win32::FILE_SHARE_WRITE)) ||
        (Reads(e.access) && !(share & win32::FILE_SHARE_READ)) ||
        (Writes(e.access) && !(share & win32::FILE_SHARE_WRITE)))
      return STATUS_SHARING_VIOLATION;
  }
  // Recorded under the same lock as the check, so two conflicting opens cannot both pass.
  opens_.push_back({name, access, share});
  return STATUS_SUCCESS;
}

void DeviceObject::RemoveShareAccess(const std::string& name, uint32_t access, uint32_t share) {
  std::lock_guard g(shareMutex_);
  // Removes one matching entry. Identical opens have identical entries, so it does not matter
  // which of them goes.
  for (auto it = opens_.begin(); it != opens_.end(); ++it)
    if (it->name == name && it->access == access && it->share == share) {
      opens_.erase(it);
      return;
    }
}

NTSTATUS OpenFile(const std::shared_ptr<DeviceObject>& device, const std::string& referenceString,
                  Mode mode, uint32_t access, uint32_t share, std::shared_ptr<File>* file) {
  // The share entry is claimed before the driver sees the create request and given back if the
  // driver refuses. The file is counted and returned only after the driver has accepted it.
  NTSTATUS s = device->CheckShareAccess(referenceString, access, share);
  if (!NT_SUCCESS(s)) return s;
  auto f = std::make_shared<File>(device, referenceString, access, share);
  auto create = Request::Build(MajorFunction::Create, f, mode, 0, nullptr, 0, nullptr, 0);
  IoCallDriver(*device, create);
  create->Wait(win32::INFINITE);
  s = create->FinalStatus();
  if (!NT_SUCCESS(s)) {
    device->RemoveShareAccess(referenceString, access, share);
    return s;
  }
  ++device->openFiles_;
  *file = std::move(f);
  return STATUS_SUCCESS;
}

// Sends cleanup and then close, waiting for each. The share entry and the count go last, so the
// name stays claimed while the driver is still tearing the file down. It must run once for each
// successful OpenFile.
void CloseFile(const std::shared_ptr<File>& file) {
  if (!file) return;
  auto device = file->DevicePtr();
  for (MajorFunction m : {MajorFunction::Cleanup, MajorFunction::Close}) {
    auto r = Request::Build(m, file, Mode::Kernel, 0, nullptr, 0, nullptr, 0);
    IoCallDriver(*device, r);
    r->Wait(win32::INFINITE);
  }
  device->RemoveShareAccess(file->ReferenceString(), file->Access(), file->Share());
  --device->openFiles_;
}

// ---------------------------------------------------------------------------
// The user-mode file

namespace {
class UserFile : public win32::FileObject {
 public:
  explicit UserFile(std::shared_ptr<File> file) : file_(std::move(file)) {}

  NTSTATUS Read(void* buffer, win32::DWORD length, win32::DWORD* transferred,
                win32::OVERLAPPED* ov) override {
    return Send(MajorFunction::Read, 0, nullptr, 0, buffer, length, transferred, ov);
  }
  NTSTATUS Write(const void* buffer, win32::DWORD length, win32::DWORD* transferred,
                 win32::OVERLAPPED* ov) override {
    return Send(MajorFunction::Write, 0, buffer, length, nullptr, 0, transferred, ov);
  }
  NTSTATUS IoControl(win32::DWORD code, const void* in, win32::DWORD inLength, void* out,
                     win32::DWORD outLength, win32::DWORD* returned,
                     win32::OVERLAPPED* ov) override {
    return Send(MajorFunction::DeviceControl, code, in, inLength, out, outLength, returned, ov);
  }
  void CancelPending() override {
    // Works on a copied list, so mutex_ is not held while cancel routines run.
    for (auto& r : Outstanding()) r->Cancel();
  }
  void OnLastHandleClosed() override {
    // Pending requests are cancelled before the driver receives cleanup and close for the file.
    CancelPending();
    CloseFile(file_);
  }

 private:
  // Common path for reads, writes and controls. It returns STATUS_PENDING only for overlapped
  // calls; otherwise it waits until the driver completes the request, however long that takes.
  NTSTATUS Send(MajorFunction major, uint32_t code, const void* in, uint32_t inLength, void* out,
                uint32_t outLength, win32::DWORD* count, win32::OVERLAPPED* ov) {
    auto& device = file_->Device();
    auto r = Request::Build(major, file_, Mode::User, code, in, inLength, out, outLength,
                            device.ReadWriteBuffering());
    // Both an OVERLAPPED and a handle opened for overlapped use are needed; with just one of them
    // the call waits.
    bool async = ov && Overlapped();
    if (async) {
      // Marked and hooked up before dispatch because the driver may complete the request inside
      // IoCallDriver. The OVERLAPPED must stay valid until then.
      MarkPending(ov);
      r->SetCompletionRoutine([ov](Request& done) { Complete(ov, done.FinalStatus(), done.Information()); });
    }
    // Tracked before dispatch, so CancelPending on another thread can reach the request while the
    // driver holds it.
    Track(r);
    NTSTATUS s = IoCallDriver(device, r);
    if (s == STATUS_PENDING) {
      if (async) return STATUS_PENDING;
      r->Wait(win32::INFINITE);
      s = r->FinalStatus();
    }
    if (count) *count = static_cast<win32::DWORD>(r->Information());
    return s;
  }
  void Track(const std::shared_ptr<Request>& r) {
    std::lock_guard g(mutex_);
    // Finished entries are pruned on each send, which keeps the list from growing over the life of
    // the file.
    std::erase_if(outstanding_, [](const std::weak_ptr<Request>& w) {
      auto p = w.lock();
      return !p || p->Completed();
    });
    outstanding_.push_back(r);
  }
  std::vector<std::shared_ptr<Request>> Outstanding() {
    std::lock_guard g(mutex_);
    std::vector<std::shared_ptr<Request>> v;
    for (auto& w : outstanding_)
      if (auto p = w.lock(); p && !p->Completed()) v.push_back(p);
    return v;
  }

  std::shared_ptr<File> file_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Request>> outstanding_;
};
}  // namespace

std::shared_ptr<win32::FileObject> MakeUserFile(std::shared_ptr<File> file) {
  return std::make_shared<UserFile>(std::move(file));
}

// ---------------------------------------------------------------------------
// Named devices and object references

namespace {
struct Names {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<DeviceObject>> devices;
};
Names& NameTable() {
  // Allocated once and not destroyed, so names can still be looked up while other static objects
  // are torn down at exit.
  static Names* n = new Names;
  return *n;
}
std::string Fold(std::string s) {
  // Makes device names case-insensitive. The cast to unsigned char is needed because tolower is
  // undefined for negative values other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

NTSTATUS IoRegisterDeviceName(const std::string& name, std::weak_ptr<DeviceObject> device) {
  auto& t = NameTable();
  std::lock_guard g(t.mutex);
  auto& slot = t.devices[Fold(name)];
  // A name whose device no longer exists counts as free and is taken over; a live one is a
  // collision.
  if (slot.lock()) return STATUS_OBJECT_NAME_COLLISION;
  slot = std::move(device);
  return STATUS_SUCCESS;
}

void IoUnregisterDeviceName(const std::string& name) {
  auto& t = NameTable();
  std::lock_guard g(t.mutex);
  t.devices.erase(Fold(name));
}

std::shared_ptr<DeviceObject> IoLookupDeviceName(const std::string& name) {
  auto& t = NameTable();
  std::lock_guard g(t.mutex);
  auto it = t.devices.find(Fold(name));
  // Returns null both for an unknown name and for one whose device has gone.
  return it == t.devices.end() ? nullptr : it->second.lock();
}

// This is a full open, counted and entered in the share list, so the caller must give the file to
// CloseFile when done. The outputs are written only on success.
NTSTATUS IoGetDeviceObjectPointer(const std::string& name, uint32_t access,
                                  std::shared_ptr<File>* file,
                                  std::shared_ptr<DeviceObject>* device) {
  auto d = IoLookupDeviceName(name);
  if (!d) return STATUS_OBJECT_NAME_NOT_FOUND;
  std::shared_ptr<File> f;
  NTSTATUS s = OpenFile(d, "", Mode::Kernel, access,
                        win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, &f);
  if (!NT_SUCCESS(s)) return s;
  *file = std::move(f);
  *device = std::move(d);
  return STATUS_SUCCESS;
}

// The access and mode arguments are ignored. The returned pointer shares ownership, so the event
// outlives a later close of the handle; a handle to another kind of object gives a type mismatch.
NTSTATUS ObReferenceEventByHandle(win32::HANDLE handle, uint32_t, Mode,
                                  std::shared_ptr<win32::Event>* event) {
  *event = nullptr;
  auto object = win32::ReferenceHandle(handle);
  if (!object) return STATUS_INVALID_HANDLE;
  auto e = std::dynamic_pointer_cast<win32::Event>(object);
  if (!e) return STATUS_OBJECT_TYPE_MISMATCH;
  *event = std::move(e);
  return STATUS_SUCCESS;
}

}  // namespace kernel
