#include "log_sources.h"

#include "win32/process.h"

namespace tracelook {

LogSources::LogSources() : updateEvent_(CreateAutoResetEvent()) {
  auto loopback = std::make_unique<Loopback>(lineBuffer_, timer_);
  loopback_ = loopback.get();
  sources_.push_back(std::move(loopback));
  worker_ = std::thread([this] { Listen(); });
  monitor_.ProcessEnded.connect([this](DWORD pid, HANDLE process) { OnProcessEnded(pid, process); });
}

LogSources::~LogSources() {
  Abort();
  // No process end may reach the executor once it is gone.
  monitor_.Stop();
  std::lock_guard lock(mutex_);
  sources_.clear();
}

void LogSources::Abort() {
  end_ = true;
  {
    std::lock_guard lock(mutex_);
    for (auto& source : sources_) source->Abort();
  }
  SignalEvent(updateEvent_.get());
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void LogSources::Add(std::unique_ptr<LogSource> source) {
  std::lock_guard lock(mutex_);
  source->SetAutoNewLine(autoNewLine_);
  sources_.push_back(std::move(source));
  SignalEvent(updateEvent_.get());
}

void LogSources::Remove(LogSource* source) {
  loopback_->AddInternalMessage("Source '" + ToNarrow(source->GetDescription()) + "' was removed.");
  loopback_->SignalPending();
  // The source leaves the list under the lock and is ended and destroyed
  // after it: its end may wait for threads of its own.
  std::unique_ptr<LogSource> removed;
  {
    std::lock_guard lock(mutex_);
    for (auto it = sources_.begin(); it != sources_.end(); ++it) {
      if (it->get() == source) {
        removed = std::move(*it);
        sources_.erase(it);
        break;
      }
    }
  }
  if (removed) removed->Abort();
}

DBLogReader* LogSources::AddLogFileReader(const std::wstring& fileName) {
  LogFileType type = DetectLogFileType(fileName);
  if (type == LogFileType::Unreadable) {
    loopback_->AddInternalMessage("Unable to open '" + ToNarrow(fileName) + "'");
    loopback_->SignalPending();
    return nullptr;
  }
  auto reader = std::make_unique<DBLogReader>(timer_, lineBuffer_, type, fileName);
  DBLogReader* result = reader.get();
  Add(std::move(reader));
  return result;
}

boost::signals2::connection LogSources::SubscribeToUpdate(const UpdateSignal::slot_type& slot) {
  return update_.connect(slot);
}

void LogSources::Listen() {
  while (!end_) {
    try {
      ListeningPass();
    } catch (const std::exception& e) {
      // A failed wait must not end the program: report it, then rebuild the
      // wait list after a pause so that a lasting failure cannot spin.
      loopback_->AddInternalMessage(std::string("Listening failed: ") + e.what());
      loopback_->SignalPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

void LogSources::ListeningPass() {
  std::vector<HANDLE> handles;
  std::vector<LogSource*> waited;
  {
    std::lock_guard lock(mutex_);
    for (auto& source : sources_) {
      if (source->AtEnd()) continue;
      HANDLE handle = source->GetHandle();
      if (handle != win32::INVALID_HANDLE_VALUE) {
        if (handles.size() + 1 < win32::MAXIMUM_WAIT_OBJECTS) {
          handles.push_back(handle);
          waited.push_back(source.get());
        } else if (!reportedWaitLimit_) {
          // One wait serves at most 63 sources beside the update event; the
          // rest wait until earlier ones have gone.
          reportedWaitLimit_ = true;
          loopback_->AddInternalMessage("More than 63 sources: the later ones are not followed.");
        }
      }
      source->Initialize();
    }
  }
  handles.push_back(updateEvent_.get());
  while (!end_) {
    loopback_->SignalPending();
    auto [signalled, index] = WaitForAnyObject(handles, win32::INFINITE);
    if (end_) return;
    if (index == handles.size() - 1) break;
    waited[index]->Notify();
    if (!updatePending_.exchange(true)) {
      executor_.CallAfter(kUpdateInterval, [this] { UpdateOnGuiThread(); });
    }
  }
  std::vector<LogSource*> ended;
  {
    std::lock_guard lock(mutex_);
    for (auto& source : sources_) {
      if (source->AtEnd()) ended.push_back(source.get());
    }
  }
  for (LogSource* source : ended) Remove(source);
}

void LogSources::UpdateOnGuiThread() {
  boost::optional<bool> found = update_();
  if (!found) return;
  if (*found) {
    executor_.CallAfter(kUpdateInterval, [this] { UpdateOnGuiThread(); });
    return;
  }
  updatePending_ = false;
  executor_.CallAfter(kUpdateInterval, [this] { update_(); });
}

bool LogSources::Contains(const LogSource* source) {
  for (auto& s : sources_) {
    if (s.get() == source) return true;
  }
  return false;
}

std::vector<LogLine> LogSources::CollectLines() {
  std::vector<LogLine> lines = lineBuffer_.GetLines();
  std::vector<LogLine> result;
  result.reserve(lines.size());
  for (LogLine& line : lines) {
    bool autoNewLine;
    {
      std::lock_guard lock(mutex_);
      if (!Contains(line.source)) continue;
      line.source->PreProcess(line);
      autoNewLine = line.source->GetAutoNewLine();
    }
    if (line.processHandle) TakeProcessHandle(line);
    Split(line, autoNewLine, result);
  }
  return result;
}

void LogSources::Split(const LogLine& line, bool autoNewLine, std::vector<LogLine>& out) {
  std::string& partial = partialText_[line.pid];
  if (partial.capacity() < 4000) partial.reserve(4000);
  auto emit = [&] {
    LogLine copy = line;
    copy.message = std::move(partial);
    partial.clear();
    out.push_back(std::move(copy));
  };
  for (char c : line.message) {
    if (c == '\r') continue;
    if (c == '\n') {
      emit();
    } else {
      partial += c;
    }
  }
  if (!partial.empty() && (autoNewLine || partial.size() > kMaxPartialText)) emit();
  if (partial.empty()) partialText_.erase(line.pid);
}

// The first line of a process hands its handle to the map and the monitor;
// later lines' handles of the same process are closed.
void LogSources::TakeProcessHandle(LogLine& line) {
  line.pid = win32::GetProcessId(line.processHandle);
  auto [it, added] = handles_.try_emplace(line.pid);
  if (added) {
    it->second = UniqueHandle(line.processHandle);
    monitor_.AddProcess(line.pid, line.processHandle);
  } else {
    CloseHandleIfValid(line.processHandle);
    line.processHandle = nullptr;
  }
}

void LogSources::OnProcessEnded(DWORD pid, HANDLE process) {
  executor_.CallAsync([this, pid, process] { FlushEndedProcess(pid, process); });
}

// The text a process left after its last line feed, then the note of its
// end, go out through the loopback.
void LogSources::FlushEndedProcess(DWORD pid, HANDLE process) {
  auto partial = partialText_.find(pid);
  if (partial != partialText_.end()) {
    loopback_->AddMessage(pid, "<flush>", partial->second);
    partialText_.erase(partial);
  }
  loopback_->AddMessage(pid, ToNarrow(GetProcessImageName(process)),
                        "<process started at " + ToNarrow(GetProcessStartTimeText(process)) + " has now terminated>");
  loopback_->SignalPending();
  handles_.erase(pid);
}

}  // namespace tracelook
