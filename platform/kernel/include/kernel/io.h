// The I/O model shared by framework and WDM-style drivers: device objects,
// file objects opened on them, and requests (IRPs) with their buffers,
// completion and cancellation. Named devices ("\Device\...") let drivers
// open each other; device interfaces let programs open them.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "kernel/core.h"
#include "win32/file.h"

namespace kernel {

enum class MajorFunction : uint8_t {
  Create, Cleanup, Close, Read, Write, DeviceControl, InternalDeviceControl
};
enum class Mode : uint8_t { Kernel, User };

class DeviceObject;

// A file object: one open of a device, with its reference string and the
// driver's per-file context.
class File {
 public:
  File(std::shared_ptr<DeviceObject> device, std::string referenceString, uint32_t access,
       uint32_t share)
      : device_(std::move(device)), name_(std::move(referenceString)), access_(access), share_(share) {}
  DeviceObject& Device() const { return *device_; }
  std::shared_ptr<DeviceObject> DevicePtr() const { return device_; }
  // "" when the open named no channel.
  const std::string& ReferenceString() const { return name_; }
  uint32_t Access() const { return access_; }
  uint32_t Share() const { return share_; }

  // The driver's file context (created zeroed on first use).
  template <class T>
  T& Context() {
    if (!context_) context_ = std::make_shared<T>();
    return *static_cast<T*>(context_.get());
  }

 private:
  std::shared_ptr<DeviceObject> device_;
  std::string name_;
  uint32_t access_, share_;
  std::shared_ptr<void> context_;
};

// One I/O request. Buffers follow the transfer method of the control code
// (or the device's I/O type for reads and writes): buffered requests work on
// a system copy that goes back to the caller on completion; direct requests
// reach the caller's memory; "neither" requests only give the raw pointers.
class Request : public std::enable_shared_from_this<Request> {
 public:
  enum class Buffering : uint8_t { Buffered, Direct, Neither };

  // Builds a request. For buffered transfers the input is copied now.
  static std::shared_ptr<Request> Build(MajorFunction major, std::shared_ptr<File> file,
                                        Mode mode, uint32_t code, const void* in,
                                        uint32_t inLength, void* out, uint32_t outLength,
                                        Buffering readWriteBuffering = Buffering::Buffered);

  MajorFunction Major() const { return major_; }
  uint32_t IoControlCode() const { return code_; }
  Mode RequestorMode() const { return mode_; }
  File* FileObject() const { return file_.get(); }
  std::shared_ptr<File> FilePtr() const { return file_; }
  uint32_t InputLength() const { return inLength_; }
  uint32_t OutputLength() const { return outLength_; }

  // The framework's buffer retrieval: STATUS_BUFFER_TOO_SMALL when the buffer
  // is missing, empty or shorter than minimum; STATUS_INVALID_DEVICE_REQUEST
  // for "neither" requests.
  NTSTATUS RetrieveInputBuffer(size_t minimum, void** buffer, size_t* length);
  NTSTATUS RetrieveOutputBuffer(size_t minimum, void** buffer, size_t* length);
  // The caller's own pointers (METHOD_NEITHER).
  const void* UserInputBuffer() const { return userIn_; }
  void* UserOutputBuffer() const { return userOut_; }

  // Completes once; later calls are ignored. Runs the completion routine,
  // copies buffered output back and wakes a waiting sender.
  void Complete(NTSTATUS status, ULONG_PTR information = 0);
  bool Completed() const { return completed_.load(); }
  NTSTATUS FinalStatus() const { return status_; }
  ULONG_PTR Information() const { return information_; }
  // Waits for completion (milliseconds or win32::INFINITE); true when done.
  bool Wait(uint32_t milliseconds);

  // Runs at completion, before a waiting sender is woken.
  void SetCompletionRoutine(std::function<void(Request&)> routine);

  // Cancellation: a holder of a pending request sets a cancel routine; Cancel
  // (CancelIo, or the sender) runs it once. Clearing it answers whether the
  // request was already cancelled (STATUS_CANCELLED) so the holder must not
  // complete it twice.
  void MarkCancelable(std::function<void(Request&)> cancel);
  NTSTATUS UnmarkCancelable();
  void Cancel();
  bool IsCanceled() const { return cancelled_.load(); }

  // Stack locations the request was built with (a WDM sender sizes it).
  uint8_t StackSize = 1;

 private:
  Request() = default;
  MajorFunction major_ = MajorFunction::Create;
  Mode mode_ = Mode::Kernel;
  Buffering buffering_ = Buffering::Buffered;
  uint32_t code_ = 0;
  std::shared_ptr<File> file_;
  const void* userIn_ = nullptr;
  void* userOut_ = nullptr;
  uint32_t inLength_ = 0, outLength_ = 0;
  std::vector<uint8_t> system_;
  std::mutex mutex_;
  std::function<void(Request&)> completion_, cancel_;
  std::atomic<bool> completed_{false}, cancelled_{false};
  NTSTATUS status_ = STATUS_PENDING;
  ULONG_PTR information_ = 0;
  KEvent done_{KEvent::Notification};
  // The delivering queue's hook: starts its next request.
  friend class Queue;
  std::function<void()> queueDone_;
};

// A device object: the target of requests. Framework devices route them to
// file callbacks and queues; WDM-style devices to a dispatch table.
class DeviceObject : public std::enable_shared_from_this<DeviceObject> {
 public:
  virtual ~DeviceObject() = default;
  // Takes the request; completes it now or later.
  virtual void Dispatch(std::shared_ptr<Request> request) = 0;
  // How reads and writes reach the driver's buffers.
  virtual Request::Buffering ReadWriteBuffering() const { return Request::Buffering::Buffered; }
  virtual uint8_t StackSize() const { return 1; }

  // Share access of the opens of each reference string (the platform's share
  // check). Answers STATUS_SHARING_VIOLATION on conflict, else records it.
  NTSTATUS CheckShareAccess(const std::string& name, uint32_t access, uint32_t share);
  void RemoveShareAccess(const std::string& name, uint32_t access, uint32_t share);
  // Number of files open on the device.
  int OpenFiles() const { return openFiles_.load(); }

 private:
  friend NTSTATUS OpenFile(const std::shared_ptr<DeviceObject>&, const std::string&, Mode,
                           uint32_t, uint32_t, std::shared_ptr<File>*);
  friend void CloseFile(const std::shared_ptr<File>&);
  struct ShareEntry {
    std::string name;
    uint32_t access, share;
  };
  std::mutex shareMutex_;
  std::vector<ShareEntry> opens_;
  std::atomic<int> openFiles_{0};
};

// Sends a request and returns STATUS_PENDING when the device did not complete
// it at once, else its status.
NTSTATUS IoCallDriver(DeviceObject& device, std::shared_ptr<Request> request);

// Opens a file on a device: share check, then a create request answered by
// the driver. CloseFile sends cleanup and close.
NTSTATUS OpenFile(const std::shared_ptr<DeviceObject>& device, const std::string& referenceString,
                  Mode mode, uint32_t access, uint32_t share, std::shared_ptr<File>* file);
void CloseFile(const std::shared_ptr<File>& file);

// The user-mode face of an opened file: what a win32 HANDLE names. Reads,
// writes and I/O controls become requests; a request the driver leaves
// pending answers STATUS_PENDING to an overlapped caller, synchronous callers
// wait. CancelIo cancels this file's outstanding requests.
std::shared_ptr<win32::FileObject> MakeUserFile(std::shared_ptr<File> file);

// Named devices ("\Device\QzPCIESerialSys3").
NTSTATUS IoRegisterDeviceName(const std::string& name, std::weak_ptr<DeviceObject> device);
void IoUnregisterDeviceName(const std::string& name);
std::shared_ptr<DeviceObject> IoLookupDeviceName(const std::string& name);
// Opens a kernel-mode file on the named device: STATUS_OBJECT_NAME_NOT_FOUND
// when no device has that name.
NTSTATUS IoGetDeviceObjectPointer(const std::string& name, uint32_t access,
                                  std::shared_ptr<File>* file,
                                  std::shared_ptr<DeviceObject>* device);
inline constexpr uint32_t FILE_ALL_ACCESS = 0x1F01FF;

// A reference to a user event object by its handle in the calling process:
// STATUS_INVALID_HANDLE when the handle names nothing,
// STATUS_OBJECT_TYPE_MISMATCH when it names no event.
NTSTATUS ObReferenceEventByHandle(win32::HANDLE handle, uint32_t access, Mode mode,
                                  std::shared_ptr<win32::Event>* event);
inline void KeSetEvent(const std::shared_ptr<win32::Event>& event) {
  if (event) event->Set();
}

}  // namespace kernel
