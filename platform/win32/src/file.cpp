/*
 * Implements the handle-based file and device calls over two abstractions: namespaces that claim a
 * path and open it, and file objects that carry out the requests. CreateFileA asks the registered
 * namespaces in order, then the COM ports, and turns the opened object into a handle. The read,
 * write and control calls look that handle up again, forward the request and translate its
 * NTSTATUS into a BOOL and a last error. A request that finishes later is tracked in the caller's
 * OVERLAPPED, which MarkPending and Complete write and GetOverlappedResult reads, under the shared
 * SyncLock.
 */
#include "win32/file.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace win32 {

std::shared_ptr<FileNamespace> ComPortNamespace();  // comm.cpp

namespace {
// The lock covers providers and hostStarter. The once flags guard running the starter and loading
// the library, and both of those happen with the lock released.
struct Namespaces {
  std::mutex lock;
  std::vector<std::shared_ptr<FileNamespace>> providers;
  std::function<void()> hostStarter;
  std::once_flag hostOnce;
  std::once_flag loadOnce;
};
// Created on first use and not deleted, so code that runs during static destruction can still
// reach the registry.
Namespaces& Registry() {
  static Namespaces* n = new Namespaces;
  return *n;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Turns a request's NTSTATUS into the caller's BOOL and last error.
BOOL Finish(NTSTATUS status, OVERLAPPED* overlapped) {
  // Without an OVERLAPPED the caller has no way to learn the later result, so a pending status
  // becomes a general failure.
  if (status == STATUS_PENDING) return Fail(overlapped ? ERROR_IO_PENDING : ERROR_GEN_FAILURE);
  // Failure means a negative status, that is, one with the top bit set. This includes warnings:
  // 0x80000005 returns FALSE with ERROR_MORE_DATA although data was delivered.
  if (status < 0) return Fail(NtStatusToWin32Error(status));
  return TRUE;
}
}  // namespace

// The statuses the drivers of this system complete requests with, and the
// errors a caller sees for them.
DWORD NtStatusToWin32Error(NTSTATUS status) {
  struct Row {
    // Unsigned, because values such as 0xC0000001 would be a narrowing error in the braces of a
    // signed 32-bit field.
    uint32_t status;
    DWORD error;
  };
  static constexpr Row rows[] = {
      {0x00000000, ERROR_SUCCESS},
      {0x00000103, ERROR_IO_PENDING},
      {0x80000005, ERROR_MORE_DATA},             // buffer overflow
      {0xC0000001, ERROR_GEN_FAILURE},           // unsuccessful
      {0xC0000002, ERROR_INVALID_FUNCTION},      // not implemented
      {0xC0000005, ERROR_NOACCESS},              // access violation
      {0xC0000008, ERROR_INVALID_HANDLE},
      {0xC000000D, ERROR_INVALID_PARAMETER},
      {0xC000000E, ERROR_FILE_NOT_FOUND},        // no such device
      {0xC0000010, ERROR_INVALID_FUNCTION},      // invalid device request
      {0xC0000017, ERROR_NOT_ENOUGH_MEMORY},     // no memory
      {0xC0000022, ERROR_ACCESS_DENIED},
      {0xC0000023, ERROR_INSUFFICIENT_BUFFER},   // buffer too small
      {0xC0000024, ERROR_INVALID_HANDLE},        // object type mismatch
      {0xC000002A, ERROR_NOT_LOCKED},
      {0xC0000033, ERROR_INVALID_NAME},          // object name invalid
      {0xC0000034, ERROR_FILE_NOT_FOUND},        // object name not found
      {0xC0000035, ERROR_ALREADY_EXISTS},        // object name collision
      {0xC0000043, ERROR_SHARING_VIOLATION},
      {0xC000009A, ERROR_NO_SYSTEM_RESOURCES},  // insufficient resources
      {0xC00000B5, ERROR_SEM_TIMEOUT},           // io timeout
      {0xC00000BB, ERROR_NOT_SUPPORTED},
      {0xC0000120, ERROR_OPERATION_ABORTED},     // cancelled
      {0xC0000184, ERROR_BAD_COMMAND},          // invalid device state
      {0xC0000185, ERROR_IO_DEVICE},
      {0xC000009D, ERROR_NOT_READY},             // device not connected
      {0xC00000A3, ERROR_NOT_READY},             // device not ready
      {0xC0000206, ERROR_BAD_LENGTH},            // invalid buffer size
      {0xC000A004, ERROR_ACCESS_DENIED},
  };
  for (const Row& r : rows)
    if (r.status == static_cast<uint32_t>(status)) return r.error;
  // A status without a row, including a nonzero success code, falls back to the general failure.
  return ERROR_GEN_FAILURE;
}

// The base versions of Read, Write and IoControl refuse the request with 0xC0000010, which Finish
// reports as ERROR_INVALID_FUNCTION.
NTSTATUS FileObject::Read(void*, DWORD, DWORD*, OVERLAPPED*) {
  return static_cast<NTSTATUS>(0xC0000010);
}
NTSTATUS FileObject::Write(const void*, DWORD, DWORD*, OVERLAPPED*) {
  return static_cast<NTSTATUS>(0xC0000010);
}
NTSTATUS FileObject::IoControl(DWORD, const void*, DWORD, void*, DWORD, DWORD*, OVERLAPPED*) {
  return static_cast<NTSTATUS>(0xC0000010);
}

// Must run before anything can call Complete for the same request. Run afterwards, it would put
// STATUS_PENDING over the final status and reset the event, and a waiter in GetOverlappedResult
// would stay blocked.
void FileObject::MarkPending(OVERLAPPED* overlapped) {
  if (!overlapped) return;
  // As the platform's I/O manager does, the request's event is reset when the
  // request starts, so a wait on it ends only at this request's completion.
  if (overlapped->hEvent) ResetEvent(overlapped->hEvent);
  std::lock_guard g(SyncLock());
  overlapped->Internal = static_cast<uint32_t>(STATUS_PENDING);
  overlapped->InternalHigh = 0;
}

void FileObject::Complete(OVERLAPPED* overlapped, NTSTATUS status, uintptr_t information) {
  if (!overlapped) return;
  HANDLE event;
  {
    std::lock_guard g(SyncLock());
    overlapped->InternalHigh = information;
    overlapped->Internal = static_cast<uint32_t>(status);
    // Copied under the lock because the caller may free or reuse the OVERLAPPED as soon as
    // Internal is no longer pending. Nothing below may touch the structure again.
    event = overlapped->hEvent;
  }
  // Set after the result is stored, so a thread woken by the event finds the final status and byte
  // count.
  if (event) SetEvent(event);
}

// Registration order is search order: when two providers claim the same path, the earlier one gets
// it.
void RegisterFileNamespace(std::shared_ptr<FileNamespace> provider) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  r.providers.push_back(std::move(provider));
}

void UnregisterFileNamespace(const std::shared_ptr<FileNamespace>& provider) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  r.providers.erase(std::remove(r.providers.begin(), r.providers.end(), provider),
                    r.providers.end());
}

// Set the starter before the first open to keep the host library from being loaded. A starter set
// after one has already run is stored but not run, because hostOnce is spent.
void SetDeviceHostStarter(std::function<void()> starter) {
  auto& r = Registry();
  std::lock_guard g(r.lock);
  r.hostStarter = std::move(starter);
}

// Without a host linked into the program, the device host library plays the
// part of the installed drivers: every program that uses this layer finds the
// simulated boards. VORN_DEVICE_HOST names the library, or "none".
static void LoadDeviceHostLibrary() {
  const char* env = std::getenv("VORN_DEVICE_HOST");
  std::string path = env ? env : "";
  if (path == "none") return;
  if (path.empty()) {
    // The address of this very function identifies the module that contains it, and the host
    // library is expected in the same folder as that module.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&LoadDeviceHostLibrary), &self) || !self.dli_fname) return;
    path = std::filesystem::path(self.dli_fname).parent_path() / "libvorn_devhost.so";
    if (!std::filesystem::exists(path)) return;
  }
  // RTLD_NODELETE keeps the library mapped, since a starter or provider it installs can point into
  // its code. RTLD_NOW makes an unresolved symbol fail here instead of at some later call.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  if (!library) return;
  if (auto install = reinterpret_cast<void (*)()>(dlsym(library, "VornDeviceHostInstall")))
    install();
}

bool EnsureDeviceHostStarted() {
  auto& r = Registry();
  // Copies the starter under the lock so that it runs without it. A starter that registers a
  // namespace takes the same non-recursive mutex and would otherwise deadlock.
  auto current = [&] {
    std::lock_guard g(r.lock);
    return r.hostStarter;
  };
  std::function<void()> starter = current();
  if (!starter) {
    std::call_once(r.loadOnce, LoadDeviceHostLibrary);
    starter = current();
  }
  // Concurrent callers block here until the first run has returned, so they go on with the host's
  // setup done. The starter must not open a path through CreateFileA, which would enter this
  // call_once again from inside it.
  if (starter) std::call_once(r.hostOnce, starter);
  return static_cast<bool>(starter);
}

HANDLE CreateFileA(const char* path, DWORD access, DWORD share, void*, DWORD creation, DWORD flags,
                   HANDLE) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Has to precede the search, so that namespaces the host registers are found by this same open.
  // The result is ignored because other providers and the COM ports work without a host.
  EnsureDeviceHostStarted();
  std::shared_ptr<FileNamespace> provider;
  {
    auto& r = Registry();
    std::lock_guard g(r.lock);
    for (auto& p : r.providers)
      if (p->Claims(path)) {
        // Holding a reference lets Open run after the lock is released, even if the provider is
        // unregistered in the meantime.
        provider = p;
        break;
      }
  }
  // The layer's own COM ports come after every registered provider, so a
  // driver that serves some COM numbers claims them first.
  if (!provider && ComPortNamespace()->Claims(path)) provider = ComPortNamespace();
  if (!provider) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  OpenResult opened = provider->Open({path, access, share, creation, flags});
  if (!opened.file) {
    SetLastError(opened.error ? opened.error : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Set before InsertHandle publishes the object, so no user of the handle sees it without its
  // flags.
  opened.file->SetOpenFlags(flags);
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(std::move(opened.file));
}

BOOL ReadFile(HANDLE h, void* buffer, DWORD length, DWORD* read, OVERLAPPED* overlapped) {
  auto f = ReferenceHandleAs<FileObject>(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!buffer && length) return Fail(ERROR_NOACCESS);
  DWORD n = 0;
  NTSTATUS s = f->Read(buffer, length, &n, overlapped);
  // Stored before the status is judged, so a caller that gets FALSE with ERROR_MORE_DATA still
  // learns how many bytes arrived.
  if (read) *read = n;
  return Finish(s, overlapped);
}

BOOL WriteFile(HANDLE h, const void* buffer, DWORD length, DWORD* written, OVERLAPPED* overlapped) {
  auto f = ReferenceHandleAs<FileObject>(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  if (!buffer && length) return Fail(ERROR_NOACCESS);
  DWORD n = 0;
  NTSTATUS s = f->Write(buffer, length, &n, overlapped);
  if (written) *written = n;
  return Finish(s, overlapped);
}

BOOL DeviceIoControl(HANDLE h, DWORD code, void* in, DWORD inLength, void* out, DWORD outLength,
                     DWORD* returned, OVERLAPPED* overlapped) {
  auto f = ReferenceHandleAs<FileObject>(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  // A null buffer is accepted when its length is zero, since many control codes use just one
  // direction or neither.
  if ((!in && inLength) || (!out && outLength)) return Fail(ERROR_NOACCESS);
  DWORD n = 0;
  NTSTATUS s = f->IoControl(code, in, inLength, out, outLength, &n, overlapped);
  if (returned) *returned = n;
  return Finish(s, overlapped);
}

BOOL GetOverlappedResult(HANDLE h, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) {
  if (!overlapped) return Fail(ERROR_INVALID_PARAMETER);
  if (!ReferenceHandleAs<FileObject>(h)) return Fail(ERROR_INVALID_HANDLE);
  auto pending = [&] {
    std::lock_guard g(SyncLock());
    return static_cast<NTSTATUS>(overlapped->Internal) == STATUS_PENDING;
  };
  if (pending()) {
    if (!wait || !overlapped->hEvent) return Fail(ERROR_IO_INCOMPLETE);
    // The state is checked again after each wake, because the event may have been set by something
    // other than this request's completion.
    while (pending())
      if (WaitForSingleObject(overlapped->hEvent, INFINITE) == WAIT_FAILED) return FALSE;
  }
  NTSTATUS status;
  {
    std::lock_guard g(SyncLock());
    status = static_cast<NTSTATUS>(overlapped->Internal);
    // The count is delivered for a failed request too, before the status is turned into an error.
    if (transferred) *transferred = static_cast<DWORD>(overlapped->InternalHigh);
  }
  if (status < 0) return Fail(NtStatusToWin32Error(status));
  return TRUE;
}

// Answers TRUE whether or not a request was outstanding.
BOOL CancelIo(HANDLE h) {
  auto f = ReferenceHandleAs<FileObject>(h);
  if (!f) return Fail(ERROR_INVALID_HANDLE);
  f->CancelPending();
  return TRUE;
}

}  // namespace win32
