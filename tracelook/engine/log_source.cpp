/*
 * Carries log lines from their sources to the reader of the line buffer. A passive source queues
 * messages from any thread, SignalPending wakes the waiting worker, and Notify moves the queue
 * into the line buffer, which GetLines empties. Lines get their time in Notify, not when they were
 * queued. Both hand-overs swap vectors under a lock, so adding threads are held up only briefly.
 */
#include "log_source.h"

namespace tracelook {

void VectorLineBuffer::Add(double time, FILETIME systemTime, DWORD pid, const std::string& processName,
                           const std::string& message, LogSource* source) {
  // Built before the lock is taken, so the strings are copied outside it.
  LogLine line{time, systemTime, nullptr, pid, processName, message, source};
  std::lock_guard lock(mutex_);
  filling_.push_back(std::move(line));
}

void VectorLineBuffer::Add(double time, FILETIME systemTime, HANDLE processHandle, const std::string& message,
                           LogSource* source) {
  // The pid stays 0 and the name empty here; both are worked out from the handle when the lines
  // are collected.
  LogLine line{time, systemTime, processHandle, 0, {}, message, source};
  std::lock_guard lock(mutex_);
  filling_.push_back(std::move(line));
}

void VectorLineBuffer::Add(LogLine line) {
  std::lock_guard lock(mutex_);
  filling_.push_back(std::move(line));
}

std::vector<LogLine> VectorLineBuffer::GetLines() {
  back_.clear();
  {
    std::lock_guard lock(mutex_);
    filling_.swap(back_);
  }
  // Returns a copy, so back_ keeps its storage and the next swap hands it to the adding threads
  // for reuse.
  return back_;
}

bool VectorLineBuffer::Empty() const {
  // A hint only, as the interface says; the lock keeps the read well-defined.
  std::lock_guard lock(mutex_);
  return filling_.empty();
}

LogSource::LogSource(ILineBuffer& buffer, HighResolutionTimer& timer, std::wstring description)
    : buffer_(buffer), description_(std::move(description)), timer_(timer) {}

std::wstring LogSource::GetDescription() const {
  std::lock_guard lock(descriptionMutex_);
  return description_;
}

void LogSource::SetDescription(std::wstring description) {
  std::lock_guard lock(descriptionMutex_);
  description_ = std::move(description);
}

void LogSource::PreProcess(LogLine& line) {
  if (line.processHandle) line.processName = ToNarrow(GetProcessImageName(line.processHandle));
}

PassiveLogSource::PassiveLogSource(ILineBuffer& buffer, HighResolutionTimer& timer, std::wstring description)
    : LogSource(buffer, timer, std::move(description)), event_(CreateAutoResetEvent()) {}

// Only queues the message; the worker is not woken until SignalPending is called.
void PassiveLogSource::AddMessage(DWORD pid, const std::string& processName, const std::string& message) {
  std::lock_guard lock(mutex_);
  pending_.push_back(PendingLine{pid, processName, message, this});
}

void PassiveLogSource::AddInternalMessage(const std::string& message) {
  AddMessage(0, "[internal]", message + "\n");
}

void PassiveLogSource::SignalPending() {
  std::lock_guard lock(mutex_);
  if (!pending_.empty()) SignalEvent(event_.get());
}

// swap_ is used without the lock, so only one thread may call this. Adding to the line buffer
// outside the lock lets AddMessage go on meanwhile.
void PassiveLogSource::Notify() {
  {
    std::lock_guard lock(mutex_);
    pending_.swap(swap_);
  }
  for (const PendingLine& line : swap_) {
    FILETIME now;
    win32::GetSystemTimeAsFileTime(&now);
    Buffer().Add(Timer().Get(), now, line.pid, line.processName, line.message, this);
  }
  swap_.clear();
}

Loopback::Loopback(ILineBuffer& buffer, HighResolutionTimer& timer)
    : PassiveLogSource(buffer, timer, L"Loopback") {}

void Loopback::PreProcess(LogLine& line) {
  // Splitting emits no line for an empty message, so a line feed is put in to show it as a blank
  // line.
  if (line.message.empty()) line.message = "\n";
}

}  // namespace tracelook
