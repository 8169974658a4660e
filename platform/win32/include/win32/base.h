// Basic types, error codes, the handle table and waitable objects of the
// user-mode layer. Everything the system's code calls lives in namespace win32
// with the names and result conventions of the platform it was written for.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace win32 {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using BOOL = int;
using ULONGLONG = uint64_t;
using LONGLONG = int64_t;
using NTSTATUS = int32_t;
using HANDLE = void*;
using HKEY = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

// Win32 error numbers that the system's code tests for.
enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_OUTOFMEMORY = 14,
  ERROR_NOT_READY = 21,
  ERROR_BAD_COMMAND = 22,
  ERROR_BAD_LENGTH = 24,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_GEN_FAILURE = 31,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_HANDLE_EOF = 38,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_DEV_NOT_EXIST = 55,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BROKEN_PIPE = 109,
  ERROR_SEM_TIMEOUT = 121,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_INVALID_NAME = 123,
  ERROR_BUSY = 170,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_MORE_DATA = 234,
  ERROR_WAIT_TIMEOUT = 258,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_NOT_OWNER = 288,
  ERROR_OPERATION_ABORTED = 995,
  ERROR_IO_INCOMPLETE = 996,
  ERROR_IO_PENDING = 997,
  ERROR_NOACCESS = 998,
  ERROR_CANTOPEN = 1011,
  ERROR_CANTREAD = 1012,
  ERROR_CANTWRITE = 1013,
  ERROR_IO_DEVICE = 1117,
  ERROR_NOT_LOCKED = 158,
  ERROR_DEVICE_NOT_CONNECTED = 1167,
  ERROR_NOT_FOUND = 1168,
  ERROR_NO_SYSTEM_RESOURCES = 1450,
  ERROR_TIMEOUT = 1460,
};

// Wait results.
enum : DWORD {
  WAIT_OBJECT_0 = 0,
  WAIT_ABANDONED = 0x80,
  WAIT_ABANDONED_0 = 0x80,
  WAIT_TIMEOUT = 258,
  WAIT_FAILED = 0xFFFFFFFF,
};

inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// The calling thread's last error.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---------------------------------------------------------------------------
// Kernel objects and the handle table.
//
// Every handle names a reference-counted Object. Waitable objects keep their
// signal state under one process-wide lock; each waiting thread has its own
// condition variable, so a signal wakes only the threads waiting on that
// object.

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  // Called when the last handle to the object is closed (not when the last
  // reference goes away): files use it for cleanup and close.
  virtual void OnLastHandleClosed() {}
  // Waitable objects override these; all three run under the sync lock.
  virtual bool IsWaitable() const { return false; }
  virtual bool IsSignalledLocked(std::thread::id) const { return false; }
  // Consume the signal for the waiting thread (auto-reset events reset,
  // mutexes become owned). Returns true when the wait ends abandoned.
  virtual bool AcquireLocked(std::thread::id) { return false; }
  // A wait for all of several objects that found one of them not signalled
  // calls this on each: an object that reserved something while answering
  // IsSignalledLocked (a cross-process lock) gives it back.
  virtual void UnreserveLocked() {}
  // True for objects whose state other processes change without notifying
  // this one: waits on them look again every few milliseconds.
  virtual bool PollsLocked() const { return false; }

  std::atomic<int> handleCount{0};

 protected:
  // Call after any change that can satisfy a waiter; takes the sync lock.
  void NotifyWaitersLocked();
  friend struct SyncCore;
  std::vector<struct Waiter*> waiters_;
};

// The process-wide lock for signal states. Object state that waits test must
// be changed with it held, followed by NotifyWaitersLocked().
std::mutex& SyncLock();

// Inserts an object into the handle table; the handle keeps it alive.
HANDLE InsertHandle(std::shared_ptr<Object> object);
// The object behind a handle, or null (with ERROR_INVALID_HANDLE set) when the
// handle is not in the table.
std::shared_ptr<Object> ReferenceHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> ReferenceHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(ReferenceHandle(handle));
}

BOOL CloseHandle(HANDLE handle);
BOOL DuplicateHandle(HANDLE source, HANDLE* target);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Waits on objects directly (used by the kernel layer, which holds references
// rather than handles). Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or
// WAIT_TIMEOUT.
DWORD WaitForObjects(const std::vector<std::shared_ptr<Object>>& objects, bool waitAll,
                     DWORD milliseconds);

// ---------------------------------------------------------------------------
// Events.

class Event : public Object {
 public:
  Event(bool manualReset, bool initialState) : manual_(manualReset), signalled_(initialState) {}
  void Set();
  void Reset();
  bool IsSignalled() const;

  bool IsWaitable() const override { return true; }
  bool IsSignalledLocked(std::thread::id) const override { return signalled_; }
  bool AcquireLocked(std::thread::id) override {
    if (!manual_) signalled_ = false;
    return false;
  }

 private:
  bool manual_;
  bool signalled_;
};

// Named events are shared within the process by name (case-sensitive, as
// kernel object names are). A null or empty name makes an unnamed event.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
HANDLE OpenEventA(DWORD access, BOOL inherit, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

inline constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;

// ---------------------------------------------------------------------------
// Threads and time.

void Sleep(DWORD milliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

// Settings of the layer itself (file locations), read from the environment:
// VORN_REGISTRY_FILE, VORN_RUNTIME_DIR, VORN_DATA_DIR. Defaults lie below
// $XDG_RUNTIME_DIR or /tmp and $HOME.
std::string RuntimeDirectory();   // sockets, lock files, pty links
std::string DataDirectory();      // stands in for the user's local application data

}  // namespace win32
