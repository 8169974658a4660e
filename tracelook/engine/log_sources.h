// The log-source engine: owns the sources, waits on all of them on one
// worker thread, and hands their lines to the user-interface thread in
// batches, at most one every 40 ms while lines keep coming.
#pragma once

#include <boost/signals2/signal.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "executor.h"
#include "file_reader.h"
#include "log_source.h"

namespace tracelook {

class LogSources {
 public:
  using UpdateSignal = boost::signals2::signal<bool()>;
  static constexpr std::chrono::milliseconds kUpdateInterval{40};
  // Texts after the last line feed longer than this become a line of their own.
  static constexpr std::size_t kMaxPartialText = 8192;

  // On the user-interface thread: the executor binds to it.
  LogSources();
  ~LogSources();
  LogSources(const LogSources&) = delete;
  LogSources& operator=(const LogSources&) = delete;

  void Abort();
  void Add(std::unique_ptr<LogSource> source);
  void Remove(LogSource* source);
  DBLogReader* AddLogFileReader(const std::wstring& fileName);
  boost::signals2::connection SubscribeToUpdate(const UpdateSignal::slot_type& slot);
  std::vector<LogLine> CollectLines();

  Loopback& GetLoopback() { return *loopback_; }
  HighResolutionTimer& Timer() { return timer_; }
  ILineBuffer& LineBuffer() { return lineBuffer_; }
  GuiExecutor& Executor() { return executor_; }

 private:
  void Listen();
  void ListeningPass();
  void UpdateOnGuiThread();
  void TakeProcessHandle(LogLine& line);
  void OnProcessEnded(DWORD pid, HANDLE process);
  void FlushEndedProcess(DWORD pid, HANDLE process);
  void Split(const LogLine& line, bool autoNewLine, std::vector<LogLine>& out);
  bool Contains(const LogSource* source);

  const bool autoNewLine_ = true;
  std::mutex mutex_;
  std::vector<std::unique_ptr<LogSource>> sources_;
  UniqueHandle updateEvent_;
  std::atomic<bool> end_{false};
  VectorLineBuffer lineBuffer_;
  // One open handle per process that sent lines, until its end is flushed
  // (user-interface thread only).
  std::unordered_map<DWORD, UniqueHandle> handles_;
  ProcessMonitor monitor_;
  std::unordered_map<DWORD, std::string> partialText_;
  Loopback* loopback_ = nullptr;
  HighResolutionTimer timer_;
  GuiExecutor executor_;
  std::atomic<bool> updatePending_{false};
  UpdateSignal update_;
  bool reportedWaitLimit_ = false;
  std::thread worker_;
};

}  // namespace tracelook
