// Device events. Aravis opens no message channel, so the library makes the
// events it can know of itself and delivers them, in order, on an event
// thread of the device's own:
// - "DeviceRemove": the library's control check (a register read on a socket
//   of its own) has had no answer for longer than the device's heartbeat
//   time-out; sent once. A heartbeat of -1 suspends the check.
// - "FeatureValueChanged": a write through the library changed the value of
//   a feature (the written one or any that depends on it); one event per
//   changed feature, in the order of the feature list.
// A device offers only the events it can have (GigE Vision cameras both,
// USB3 Vision cameras the value changes, the others none).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vornc/vornc.h"

struct ZunEventInfo_ {
  std::string event;
  std::string feature;  // the changed feature of "FeatureValueChanged"
};

namespace vornc {

inline constexpr const char* kDeviceRemove = "DeviceRemove";
inline constexpr const char* kFeatureValueChanged = "FeatureValueChanged";

class DeviceEvents {
 public:
  // `alive` answers whether the device still answers its control check
  // (null: the device offers no removal event); `heartbeatMs` is read on
  // every check; `values` reads every feature's value as text, in the order
  // of the feature list, or nothing when the device stopped answering (null:
  // the device offers no value changes).
  using Values = std::function<std::optional<std::vector<std::pair<std::string, std::string>>>()>;
  DeviceEvents(std::function<bool()> alive, std::function<int64_t()> heartbeatMs, Values values);
  ~DeviceEvents();
  DeviceEvents(const DeviceEvents&) = delete;
  DeviceEvents& operator=(const DeviceEvents&) = delete;

  const std::vector<std::string>& names() const { return names_; }
  // True on the thread that runs the callbacks: a callback cannot close its
  // own device (the close waits for that thread).
  bool delivering() const { return threadId_.load() == std::this_thread::get_id(); }
  bool offers(const std::string& name) const;
  ZUN_STATUS Register(const std::string& name, ZUN_EVENT_CALLBACK callback, void* context);
  ZUN_STATUS Unregister(const std::string& name);
  // After a successful write through the library, on the writer's thread
  // (the feature engine is not shared with the event thread).
  void NoteWrite();

 private:
  struct Callback {
    ZUN_EVENT_CALLBACK function = nullptr;
    void* context = nullptr;
  };
  void Run();

  const std::function<bool()> alive_;
  const std::function<int64_t()> heartbeatMs_;
  const Values values_;
  std::vector<std::string> names_;

  std::mutex lock_;  // everything below
  std::condition_variable wake_;
  std::map<std::string, Callback> callbacks_;
  std::deque<ZunEventInfo_> queue_;
  std::map<std::string, std::string> lastValues_;
  bool watching_ = false;  // lastValues_ holds the values after the last write
  bool removed_ = false;
  bool stop_ = false;
  std::thread thread_;
  std::atomic<std::thread::id> threadId_{};

  std::mutex delivering_;  // held while a callback runs
};

}  // namespace vornc
