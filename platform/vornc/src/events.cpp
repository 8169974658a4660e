#include "events.h"

#include <algorithm>

#include "internal.h"

namespace vornc {
namespace {

ZUN_STATUS EventStatus(int code) { return Status(ZUN_MODULE_EVENT_INFO, code); }

// Checks a few times per heartbeat time-out, so a removal is noticed soon
// after the time-out has passed.
std::chrono::milliseconds CheckPeriod(int64_t heartbeatMs) {
  return std::chrono::milliseconds(std::clamp<int64_t>(heartbeatMs / 4, 20, 500));
}

}  // namespace

DeviceEvents::DeviceEvents(std::function<bool()> alive, std::function<int64_t()> heartbeatMs, Values values)
    : alive_(std::move(alive)), heartbeatMs_(std::move(heartbeatMs)), values_(std::move(values)) {
  if (alive_) names_.emplace_back(kDeviceRemove);
  if (values_) names_.emplace_back(kFeatureValueChanged);
}

DeviceEvents::~DeviceEvents() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool DeviceEvents::offers(const std::string& name) const {
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

ZUN_STATUS DeviceEvents::Register(const std::string& name, ZUN_EVENT_CALLBACK callback, void* context) {
  if (!callback) return EventStatus(ZUN_ERR_INVALID_PARAMETER);
  if (!offers(name)) return EventStatus(ZUN_ERR_INVALID_ID);
  // The values against which later writes are compared: read here, on the
  // caller's thread, before the callback can be called.
  std::map<std::string, std::string> values;
  if (name == kFeatureValueChanged)
    if (auto now = values_())
      for (auto& [feature, value] : *now) values[feature] = std::move(value);
  std::lock_guard guard(lock_);
  callbacks_[name] = {callback, context};
  if (name == kFeatureValueChanged) {
    lastValues_ = std::move(values);
    watching_ = true;
  }
  if (!thread_.joinable()) {
    thread_ = std::thread(&DeviceEvents::Run, this);
    threadId_ = thread_.get_id();
  }
  wake_.notify_all();
  return ZUN_OK;
}

ZUN_STATUS DeviceEvents::Unregister(const std::string& name) {
  {
    std::lock_guard guard(lock_);
    if (!callbacks_.erase(name)) return EventStatus(ZUN_ERR_INVALID_ID);
    if (name == kFeatureValueChanged) {
      watching_ = false;
      lastValues_.clear();
    }
  }
  // Once this returns the callback is not running: wait for a delivery in
  // progress, unless this is that delivery.
  if (!delivering()) std::lock_guard wait(delivering_);
  return ZUN_OK;
}

void DeviceEvents::NoteWrite() {
  {
    std::lock_guard guard(lock_);
    if (!watching_) return;
  }
  const auto now = values_();
  std::lock_guard guard(lock_);
  // Unanswered: the values stay those of the last complete read.
  if (!watching_ || !now) return;
  std::vector<std::string> changed;
  std::map<std::string, std::string> values;
  for (const auto& [name, value] : *now) {
    const auto before = lastValues_.find(name);
    if (before == lastValues_.end() || before->second != value) changed.push_back(name);
    values[name] = value;
  }
  lastValues_ = std::move(values);
  for (std::string& name : changed) queue_.push_back({kFeatureValueChanged, std::move(name)});
  if (!changed.empty()) wake_.notify_all();
}

void DeviceEvents::Run() {
  using Clock = std::chrono::steady_clock;
  // Unwatched, the thread still wakes now and then: a suspended heartbeat may be back.
  constexpr auto kIdleWake = std::chrono::milliseconds(500);
  auto lastAnswer = Clock::now(), nextCheck = Clock::now();
  std::unique_lock guard(lock_);
  while (!stop_) {
    const int64_t heartbeat = heartbeatMs_();
    const bool checking = alive_ && !removed_ && heartbeat > 0 && callbacks_.count(kDeviceRemove);
    // The time-out counts from when the watch (re)starts.
    if (!checking) lastAnswer = nextCheck = Clock::now();
    if (queue_.empty()) {
      wake_.wait_until(guard, checking ? nextCheck : Clock::now() + kIdleWake,
                       [&] { return stop_ || !queue_.empty(); });
      if (stop_) break;
    }
    if (checking && Clock::now() >= nextCheck) {
      guard.unlock();
      const bool answered = alive_();
      guard.lock();
      const auto now = Clock::now();
      nextCheck = now + CheckPeriod(heartbeat);
      if (answered) {
        lastAnswer = now;
      } else if (now - lastAnswer > std::chrono::milliseconds(heartbeat)) {
        removed_ = true;
        queue_.push_back({kDeviceRemove, {}});
      }
    }
    while (!queue_.empty() && !stop_) {
      ZunEventInfo_ info = std::move(queue_.front());
      queue_.pop_front();
      const auto c = callbacks_.find(info.event);
      if (c == callbacks_.end()) continue;
      const Callback callback = c->second;
      std::lock_guard delivering(delivering_);
      guard.unlock();
      callback.function(callback.context, &info);
      guard.lock();
    }
  }
}

}  // namespace vornc
