// Kernel-side basics in user mode: status codes, interrupt request levels,
// spin locks, kernel events, time, timers and work items.
#pragma once

#include <cstdarg>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "win32/base.h"

namespace kernel {

using win32::NTSTATUS;
using ULONG = uint32_t;
using ULONG_PTR = uintptr_t;

constexpr NTSTATUS Status(uint32_t v) { return static_cast<NTSTATUS>(v); }
inline constexpr NTSTATUS STATUS_SUCCESS = 0;
inline constexpr NTSTATUS STATUS_PENDING = Status(0x00000103);
inline constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = Status(0x80000005);
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = Status(0xC0000001);
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = Status(0xC0000002);
inline constexpr NTSTATUS STATUS_ACCESS_VIOLATION = Status(0xC0000005);
inline constexpr NTSTATUS STATUS_INVALID_HANDLE = Status(0xC0000008);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = Status(0xC000000D);
inline constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = Status(0xC000000E);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = Status(0xC0000010);
inline constexpr NTSTATUS STATUS_NO_MEMORY = Status(0xC0000017);
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = Status(0xC0000022);
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = Status(0xC0000023);
inline constexpr NTSTATUS STATUS_OBJECT_TYPE_MISMATCH = Status(0xC0000024);
inline constexpr NTSTATUS STATUS_NOT_LOCKED = Status(0xC000002A);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = Status(0xC0000033);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = Status(0xC0000034);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = Status(0xC0000035);
inline constexpr NTSTATUS STATUS_SHARING_VIOLATION = Status(0xC0000043);
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = Status(0xC000009A);
inline constexpr NTSTATUS STATUS_DEVICE_NOT_CONNECTED = Status(0xC000009D);
inline constexpr NTSTATUS STATUS_DEVICE_NOT_READY = Status(0xC00000A3);
inline constexpr NTSTATUS STATUS_IO_TIMEOUT = Status(0xC00000B5);
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = Status(0xC00000BB);
inline constexpr NTSTATUS STATUS_CANCELLED = Status(0xC0000120);
inline constexpr NTSTATUS STATUS_DEVICE_CONFIGURATION_ERROR = Status(0xC0000182);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_STATE = Status(0xC0000184);

constexpr bool NT_SUCCESS(NTSTATUS s) { return s >= 0; }
constexpr bool NT_ERROR(NTSTATUS s) { return (static_cast<uint32_t>(s) >> 30) == 3; }

// Interrupt request level of the calling thread. Spin locks raise it to
// dispatch level, DPCs run there, ISRs above it; code that must wait checks it.
using KIRQL = uint8_t;
inline constexpr KIRQL PASSIVE_LEVEL = 0;
inline constexpr KIRQL DISPATCH_LEVEL = 2;
inline constexpr KIRQL DEVICE_LEVEL = 5;
KIRQL KeGetCurrentIrql();

class IrqlScope {
 public:
  explicit IrqlScope(KIRQL level);
  ~IrqlScope();
  IrqlScope(const IrqlScope&) = delete;
  IrqlScope& operator=(const IrqlScope&) = delete;

 private:
  KIRQL old_;
};

// A spin lock: held briefly, raises to dispatch level while held.
class SpinLock {
 public:
  void Acquire();
  void Release();

 private:
  std::mutex mutex_;
  KIRQL old_ = PASSIVE_LEVEL;
};

class SpinLockGuard {
 public:
  explicit SpinLockGuard(SpinLock& lock) : lock_(lock) { lock_.Acquire(); }
  ~SpinLockGuard() { lock_.Release(); }
  SpinLockGuard(const SpinLockGuard&) = delete;
  SpinLockGuard& operator=(const SpinLockGuard&) = delete;

 private:
  SpinLock& lock_;
};

// A kernel event: notification (stays set) or synchronisation (one waiter).
class KEvent {
 public:
  enum Type { Notification, Synchronization };
  explicit KEvent(Type type = Notification, bool initial = false) : type_(type), set_(initial) {}
  void Set();
  void Clear();
  bool IsSet() const;
  // Waits at most `milliseconds` (win32::INFINITE for ever); true when set.
  bool Wait(uint32_t milliseconds);

 private:
  Type type_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool set_;
};

// The kernel debugger's channel, where the drivers' debug prints and traces
// go. It is off, as no debugger listens, unless the setting VORN_KERNEL_DEBUG
// is 1 (read at the first print): then every print goes to standard error. A
// driver's own debug level still decides what it prints.
void DbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DbgPrintV(const char* format, va_list args);
// Turns the channel on or off whatever the setting says (tests).
void SetDebugChannel(bool on);

// The performance counter (10 MHz) and a busy-wait in microseconds.
int64_t KeQueryPerformanceCounter(int64_t* frequency);
void KeStallExecutionProcessor(uint32_t microseconds);

// A timer whose routine runs at dispatch level on the timer's own thread.
class Timer {
 public:
  explicit Timer(std::function<void()> routine);
  ~Timer();
  // Due in dueMs, then every periodMs (0: once). Restarting replaces the due time.
  void Start(uint32_t dueMs, uint32_t periodMs = 0);
  // Cancels; waits for a running routine when `wait` (not from the routine).
  void Stop(bool wait = true);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A work item: its routine runs at passive level on a worker thread.
class WorkItem {
 public:
  explicit WorkItem(std::function<void()> routine);
  ~WorkItem();  // flushes
  void Enqueue();  // queued once until it has run
  void Flush();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kernel
