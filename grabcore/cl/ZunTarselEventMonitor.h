// One kernel event of a Camera Link board and the thread that waits on it and
// runs the handler of its event type.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "ZunThread.h"
#include "win32/base.h"

class ZunBoardCLPCIe;

class ZunTarselEventMonitor {
 public:
  // A slot: (type, always 0, monitor) -> non-zero ends the current run.
  using SlotFunction = int (*)(uint32_t type, uint32_t zero, ZunTarselEventMonitor* monitor);
  struct Slot {
    std::mutex lock;
    SlotFunction function = nullptr;
    int Call(uint32_t type, ZunTarselEventMonitor* m) {
      std::lock_guard l(lock);
      return function ? function(type, 0, m) : 0;
    }
  };

  explicit ZunTarselEventMonitor(uint32_t type);
  virtual ~ZunTarselEventMonitor();
  ZunTarselEventMonitor(const ZunTarselEventMonitor&) = delete;
  ZunTarselEventMonitor& operator=(const ZunTarselEventMonitor&) = delete;

  int CreateEvents(uint64_t boardIndex, ZunBoardCLPCIe* board);
  int Start();
  int Stop();
  int RequestStop();
  // Ends the thread and waits for it, 15 ms at a time until the library
  // detaches; on the thread itself only asks it to end once its handler
  // returns (a later Join from another thread waits).
  int Join();
  // Join, then the events go; on the thread itself they stay for it.
  int Close();

  uint32_t Type() const { return type_; }
  win32::HANDLE KernelEvent() const { return kernelEvent_; }
  bool Running() const { return running_; }
  bool StopRequested() const { return stop_; }
  void SetWaitTimeout(int ms) { waitTimeout_ = ms; }
  std::thread::id ThreadId() const { return threadId_; }
  std::mutex& MonitorLock() { return monitorLock_; }
  ZunBoardCLPCIe* Board() const { return board_; }
  // Wakes the thread (the library's own signal of this type).
  void Signal() const;

 private:
  void ThreadProc();
  int RunHandler();

  ZunBoardCLPCIe* board_ = nullptr;
  Slot handler_, after_, timeout_;
  std::atomic<bool> stop_{true};
  std::atomic<bool> running_{false};
  win32::HANDLE kernelEvent_ = nullptr;
  std::atomic<int> waitTimeout_{-1};
  uint32_t type_;
  std::mutex monitorLock_;
  ZunThread thread_;
  win32::HANDLE startEvent_ = nullptr;
  std::atomic<std::thread::id> threadId_{};
  std::atomic<bool> threadRun_{false};
  bool threadLeft_ = false;  // let go at unload, held by a program callback
  uint64_t boardIndex_ = 0;
};
