// Per-device state of a device pair (one record layout for both devices).
#pragma once

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "kernel/core.h"
#include "kernel/io.h"
#include "portmirror/portmirror.h"

namespace portmirror {

using namespace kernel;

inline constexpr NTSTATUS STATUS_TIMEOUT = Status(0x00000102);  // success: fewer bytes

enum Role : uint32_t { kSystem = 0, kUser = 1 };

struct Extension {
  std::string deviceName, linkName;
  bool linkCreated = false, serialCommEntry = false, portCounted = false;
  uint32_t comNumber = 0, deviceNumber = 0;
  Role role = kSystem;
  Extension* peer = nullptr;
  std::atomic<uint32_t> open{0};

  // Serial settings, guarded by settingsLock.
  SpinLock settingsLock;
  uint32_t baud = 1200;
  bool rts = false, dtr = false;
  win32::SERIAL_TIMEOUTS timeouts{};
  win32::SERIAL_LINE_CONTROL line{};
  win32::SERIAL_HANDFLOW handflow{};

  // Receive ring (system device: the user device's input).
  SpinLock ringLock;
  std::vector<uint8_t> ring = std::vector<uint8_t>(kRingSize);
  uint32_t write = 0, read = 0;
  uint64_t overflow = 0;       // bytes dropped on a full ring, ever
  bool overrunPending = false;  // reported once through the comm status

  // Pending read and its timer (user device), guarded by readLock.
  SpinLock readLock;
  std::shared_ptr<Request> pendingRead;
  uint32_t readLength = 0;
  std::unique_ptr<Timer> readTimer;

  // Wait mask, pending events and the pending wait, guarded by waitLock.
  SpinLock waitLock;
  uint32_t waitMask = 0, events = 0;
  std::shared_ptr<Request> pendingWait;

  // Board link (user device). busy serialises link, unlink, baud and
  // transmission; the link file is only touched under it.
  std::mutex busy;
  std::shared_ptr<File> boardFile;
  std::atomic<bool> linked{false};
  std::vector<uint8_t> staging = std::vector<uint8_t>(kRingSize);
  std::unique_ptr<WorkItem> linkWork;  // link-state reports act at passive level
  std::atomic<uint32_t> linkStateValue{0};
};

// The device object of either role: routes requests to the dispatch table.
// Its extension lives as long as the device object: a file opened on it
// keeps the pair after the device is removed.
class PortDevice : public DeviceObject {
 public:
  using Routine = void (*)(Extension&, std::shared_ptr<Request>);
  explicit PortDevice(Extension& ext) : ext_(ext) {}
  void Dispatch(std::shared_ptr<Request> request) override;
  Extension& Ext() const { return ext_; }
  void HoldOwner(std::shared_ptr<void> owner) { owner_ = std::move(owner); }

 private:
  Extension& ext_;
  std::shared_ptr<void> owner_;  // the pair holding ext_
};

// Debug output behind the driver's level.
inline constexpr int kFailure = 1, kNotice = 3, kTrace = 5;
void Print(int threshold, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Serial requests (serial.cpp).
void ResetSettings(Extension& ext);
void DeviceControl(Extension& ext, std::shared_ptr<Request> request);
void Read(Extension& ext, std::shared_ptr<Request> request);
void Write(Extension& ext, std::shared_ptr<Request> request);
void CompletePending(Extension& ext, NTSTATUS status);
void ReadTimeout(Extension& user);
uint32_t Available(Extension& sys);

// Board link (link.cpp).
void LinkBoard(Extension& user, bool notify);
void UnlinkBoard(Extension& user, bool notify);
NTSTATUS SendBoard(Extension& user, uint32_t code, const void* in, uint32_t inLength, void* out,
                   uint32_t outLength);

}  // namespace portmirror
