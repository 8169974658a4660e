/*
 * Runs work on the threads that own it. GuiExecutor queues a task and posts a message, and the
 * constructing thread picks it up in PumpMessages. Delayed calls travel through the same queue
 * before they enter timedCalls_, so that the list is used on that thread alone and needs no lock.
 * ProcessMonitor likewise changes its state through queued tasks, each followed by a signal that
 * ends the worker's wait.
 */
#include "executor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>

#include "win32/process.h"
#include "debug_stream.h"
#include "win32/time.h"
#include "win32_calls.h"

namespace tracelook {

dbgstream& DebugStream() {
  static dbgstream stream;  // one for the program, the executor's diagnostics among its lines
  return stream;
}

void TaskQueue::Push(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

Task TaskQueue::Pop() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return !tasks_.empty(); });
  Task task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

bool TaskQueue::Empty() const {
  std::lock_guard lock(mutex_);
  return tasks_.empty();
}

HighResolutionTimer::HighResolutionTimer() {
  win32::LARGE_INTEGER frequency{};
  if (!win32::QueryPerformanceFrequency(&frequency) || frequency.QuadPart == 0) {
    throw std::runtime_error("QueryPerformanceCounter not supported!");
  }
  secondsPerTick_ = 1.0 / static_cast<double>(frequency.QuadPart);
}

double HighResolutionTimer::Get() {
  win32::LARGE_INTEGER now{};
  win32::QueryPerformanceCounter(&now);
  std::lock_guard lock(mutex_);
  if (!started_) {
    start_ = now.QuadPart;
    started_ = true;
  }
  return static_cast<double>(now.QuadPart - start_) * secondsPerTick_;
}

void HighResolutionTimer::Reset() {
  std::lock_guard lock(mutex_);
  started_ = false;
  start_ = 0;
}

namespace {
std::atomic<uint32_t> nextTimedCallId{0};

long long Nanoseconds(GuiExecutor::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
}  // namespace

void GuiExecutor::MessageWindow::Post() {
  std::function<void(std::optional<Clock::time_point>)> handler;
  {
    std::lock_guard lock(mutex);
    ++postedMessages;
    // Copied here and called after the lock is released, so that a handler may call back into the
    // executor, which takes the same mutex.
    handler = wake;
  }
  cv.notify_all();
  if (handler) handler(std::nullopt);
}

void GuiExecutor::MessageWindow::SetTimer(Clock::time_point due) {
  std::function<void(std::optional<Clock::time_point>)> handler;
  {
    std::lock_guard lock(mutex);
    timerDue = due;
    handler = wake;
  }
  cv.notify_all();
  if (handler) handler(due);
}

void GuiExecutor::MessageWindow::KillTimer() {
  std::lock_guard lock(mutex);
  timerDue.reset();
}

GuiExecutor::GuiExecutor() : thread_(std::this_thread::get_id()) {}

GuiExecutor::~GuiExecutor() {
  // Tasks still queued or timed are released without running; a caller on
  // another thread waiting for one gets a broken promise.
  std::lock_guard lock(window_.mutex);
  window_.wake = nullptr;
}

std::future<void> GuiExecutor::CallAsync(Task task) {
  // std::function needs a copyable callable and a packaged_task can only be moved, so the queued
  // lambda shares it. An exception of the task ends up in the future.
  auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
  std::future<void> result = packaged->get_future();
  // Were the message posted first, it could be used up before the task was queued, and nothing
  // would wake the thread for it.
  queue_.Push([packaged] { (*packaged)(); });
  window_.Post();
  return result;
}

TimedCallId GuiExecutor::CallAfter(Clock::duration delay, Task task) {
  uint32_t id = ++nextTimedCallId;
  long long due = Nanoseconds(Clock::now() + delay);
  CallAsync([this, id, due, task = std::move(task)]() mutable {
    // Latest first; among equal due times the earlier insertion nearer the end.
    auto at = std::upper_bound(timedCalls_.begin(), timedCalls_.end(), due,
                               [](long long d, const TimedCall& c) { return d >= c.due; });
    // With due times 30, 20, 10 a new 20 goes in front of the old 20; the back of the list is the
    // next to run.
    timedCalls_.insert(at, TimedCall{id, due, std::move(task)});
    ProcessTimers();
  });
  return TimedCallId{this, id};
}

void GuiExecutor::Cancel(TimedCallId id) {
  auto cancel = [this, id] {
    std::erase_if(timedCalls_, [&](const TimedCall& c) { return c.id == id.id; });
    ProcessTimers();
  };
  if (IsExecutorThread()) {
    cancel();
  } else {
    // Blocks until the executor thread pumps its messages. The queue keeps its order, so a
    // CallAfter made earlier by the same caller is already in the list.
    CallAsync(cancel).wait();
  }
}

// Keeps an exception of a delayed call from leaving the message loop; those of CallAsync tasks are
// already caught by their packaged_task.
void GuiExecutor::RunGuarded(Task& task) {
  try {
    task();
  } catch (const std::exception& e) {
    DebugStream() << "Executor: exception ignored: " << e.what() << '\n';
  } catch (...) {
    DebugStream() << "Executor: exception ignored\n";
  }
}

void GuiExecutor::ProcessQueue() {
  // Empty and Pop lock separately, which relies on one consuming thread: with a second one, Pop
  // could wait on a queue emptied in between.
  while (!queue_.Empty()) {
    Task task = queue_.Pop();
    RunGuarded(task);
  }
}

void GuiExecutor::ProcessTimers() {
  window_.KillTimer();
  while (!timedCalls_.empty()) {
    long long now = Nanoseconds(Clock::now());
    if (now < timedCalls_.back().due) {
      window_.SetTimer(Clock::now() + std::chrono::nanoseconds(timedCalls_.back().due - now));
      return;
    }
    // Taken out of the list before it runs, because the task may itself cancel calls and so change
    // timedCalls_.
    Task task = std::move(timedCalls_.back().task);
    timedCalls_.pop_back();
    RunGuarded(task);
  }
}

bool GuiExecutor::PumpMessages(std::chrono::milliseconds timeout) {
  Clock::time_point until = Clock::now() + timeout;
  bool delivered = false;
  for (;;) {
    bool work = false;
    bool timer = false;
    {
      std::unique_lock lock(window_.mutex);
      auto ready = [&] {
        return window_.postedMessages > 0 || (window_.timerDue && *window_.timerDue <= Clock::now());
      };
      while (!ready()) {
        Clock::time_point wakeAt = until;
        if (window_.timerDue && *window_.timerDue < wakeAt) wakeAt = *window_.timerDue;
        // Once something was delivered, the loop goes on only with what is ready and no longer
        // waits; with a timeout of 0 it does not wait at all.
        if (delivered || Clock::now() >= until) return delivered;
        window_.cv.wait_until(lock, wakeAt);
        if (!ready() && Clock::now() >= until) return delivered;
      }
      work = window_.postedMessages > 0;
      // All posts so far count as one message, since ProcessQueue empties the queue. The tasks run
      // after the lock is released: they may post again, which takes this mutex.
      window_.postedMessages = 0;
      timer = window_.timerDue && *window_.timerDue <= Clock::now();
    }
    if (work) ProcessQueue();
    if (timer) ProcessTimers();
    delivered = true;
  }
}

void GuiExecutor::SetWakeHandler(std::function<void(std::optional<Clock::time_point>)> handler) {
  std::lock_guard lock(window_.mutex);
  window_.wake = std::move(handler);
}

ProcessMonitor::ProcessMonitor() : wakeUp_(CreateAutoResetEvent()) {
  worker_ = std::thread([this] { Run(); });
}

ProcessMonitor::~ProcessMonitor() { Stop(); }

void ProcessMonitor::Stop() {
  if (!worker_.joinable()) return;
  // The worker sets end_ itself, so the flag needs no lock, and tasks queued earlier still run
  // first.
  queue_.Push([this] { end_ = true; });
  SignalEvent(wakeUp_.get());
  worker_.join();
}

void ProcessMonitor::AddProcess(DWORD pid, HANDLE process) {
  queue_.Push([this, pid, process] { watched_.emplace_back(pid, process); });
  SignalEvent(wakeUp_.get());
}

void ProcessMonitor::Run() {
  std::size_t offset = 0;
  std::vector<HANDLE> handles;
  while (!end_) {
    const std::size_t count = watched_.size();
    const std::size_t n = std::min(count, kWaitGroup);
    handles.assign(1, wakeUp_.get());
    for (std::size_t i = 0; i < n; ++i) handles.push_back(watched_[(offset + i) % count].second);
    auto [signalled, k] = WaitForAnyObject(handles, n < count ? kGroupTimeoutMs : win32::INFINITE);
    if (!signalled) {
      offset = (offset + n) % count;
    } else if (k == 0) {
      while (!queue_.Empty()) queue_.Pop()();
    } else {
      // Index 0 is the wake-up event, so processes start at k = 1. With 100 processes and offset
      // 63, k = 40 means entry (40 + 63 - 1) % 100 = 2.
      const std::size_t at = (k + offset - 1) % count;
      ProcessEnded(watched_[at].first, watched_[at].second);
      // The last pair fills the gap. The offset may now lie past the end of the list, but it is
      // used modulo the length.
      watched_[at] = watched_.back();
      watched_.pop_back();
    }
  }
}

std::wstring GetProcessImageName(HANDLE process) {
  wchar_t path[260];
  const DWORD n = win32::GetProcessImageFileNameW(process, path, 260);
  if (n == 0) return {};
  std::wstring image(path, n);
  // Without a backslash find_last_of gives npos, and npos + 1 is 0, so the whole name is returned.
  return image.substr(image.find_last_of(L'\\') + 1);
}

std::wstring GetProcessStartTimeText(HANDLE process) {
  FILETIME creation{}, exit{}, kernel{}, user{};
  // A process whose times cannot be read has no start time to show.
  if (!win32::GetProcessTimes(process, &creation, &exit, &kernel, &user) ||
      (creation.dwLowDateTime == 0 && creation.dwHighDateTime == 0))
    return {};
  return ToWide(FormatLocalTimeOfDay(creation));
}

}  // namespace tracelook
