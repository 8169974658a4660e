// The line record that travels through the engine, the line buffer between
// the engine's worker and the user-interface thread, and the log sources the
// worker waits on.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "executor.h"
#include "win32_calls.h"

namespace tracelook {

class LogSource;

struct LogLine {
  double time = 0;
  FILETIME systemTime{};
  HANDLE processHandle = nullptr;
  DWORD pid = 0;
  std::string processName;
  std::string message;
  LogSource* source = nullptr;
  // The level column of a saved log, so that a saved record reads back whole.
  unsigned level = 0;
};

class ILineBuffer {
 public:
  virtual ~ILineBuffer() = default;
  virtual void Add(double time, FILETIME systemTime, DWORD pid, const std::string& processName,
                   const std::string& message, LogSource* source) = 0;
  virtual void Add(double time, FILETIME systemTime, HANDLE processHandle, const std::string& message,
                   LogSource* source) = 0;
  // A saved-log line carries every field itself.
  virtual void Add(LogLine line) = 0;
  virtual std::vector<LogLine> GetLines() = 0;
  virtual bool Empty() const = 0;
};

class VectorLineBuffer final : public ILineBuffer {
 public:
  void Add(double time, FILETIME systemTime, DWORD pid, const std::string& processName,
           const std::string& message, LogSource* source) override;
  void Add(double time, FILETIME systemTime, HANDLE processHandle, const std::string& message,
           LogSource* source) override;
  void Add(LogLine line) override;
  // User-interface thread only.
  std::vector<LogLine> GetLines() override;
  // A hint: read without the lock.
  bool Empty() const override;

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> filling_;
  std::vector<LogLine> back_;
};

class LogSource {
 public:
  LogSource(ILineBuffer& buffer, HighResolutionTimer& timer, std::wstring description);
  virtual ~LogSource() = default;
  LogSource(const LogSource&) = delete;
  LogSource& operator=(const LogSource&) = delete;

  virtual void SetAutoNewLine(bool autoNewLine) { autoNewLine_ = autoNewLine; }
  virtual bool GetAutoNewLine() const { return autoNewLine_; }
  virtual void Initialize() {}
  virtual void Abort() { end_ = true; }
  virtual bool AtEnd() const { return end_; }
  virtual HANDLE GetHandle() const = 0;
  virtual void Notify() = 0;
  // A line with a process handle takes that process's image name.
  virtual void PreProcess(LogLine& line);

  std::wstring GetDescription() const;
  void SetDescription(std::wstring description);

 protected:
  ILineBuffer& Buffer() { return buffer_; }
  HighResolutionTimer& Timer() { return timer_; }

 private:
  bool autoNewLine_ = true;
  ILineBuffer& buffer_;
  mutable std::mutex descriptionMutex_;
  std::wstring description_;
  HighResolutionTimer& timer_;
  bool end_ = false;
};

// A source fed by calls from any thread; the worker moves the pending lines.
class PassiveLogSource : public LogSource {
 public:
  PassiveLogSource(ILineBuffer& buffer, HighResolutionTimer& timer, std::wstring description);

  void AddMessage(DWORD pid, const std::string& processName, const std::string& message);
  void AddInternalMessage(const std::string& message);
  void SignalPending();

  HANDLE GetHandle() const override { return event_.get(); }
  void Notify() override;

 private:
  struct PendingLine {
    DWORD pid;
    std::string processName;
    std::string message;
    LogSource* source;
  };
  std::vector<PendingLine> pending_;
  std::vector<PendingLine> swap_;
  UniqueHandle event_;
  std::mutex mutex_;
};

// Carries the engine's own messages.
class Loopback final : public PassiveLogSource {
 public:
  Loopback(ILineBuffer& buffer, HighResolutionTimer& timer);
  bool GetAutoNewLine() const override { return true; }
  void PreProcess(LogLine& line) override;
};

}  // namespace tracelook
