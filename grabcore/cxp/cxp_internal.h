// Helpers shared by the CoaXPress board's sources.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZunCore.h"

namespace zun_cxp {

// Cross-process lock by name (DDR slots, buffer set-up of a board group).
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Releases a held lock and names the lock file, which it creates: 0, or
  // the errno of a lock file that cannot be created.
  int SetName(const std::string& name);
  bool TryLock();
  enum class Wait { acquired, timeout, failed };
  // Waits up to `limit` for the lock; `failed` when the lock file cannot be
  // had at all (errno tells why).
  Wait Lock(std::chrono::milliseconds limit);
  // False when a held lock could not be given up (errno tells why).
  bool Release();
  bool Held() const;

 private:
  bool ReleaseHeld();  // with lock_ held

  mutable std::mutex lock_;
  std::string path_;
  int fd_ = -1;
};

// The machine-wide set-up lock of both board families, held across one
// buffer set-up. The setters take it before the buffer mutex, so that the
// wait of up to 20 s for another process's set-up never holds up a reader
// of the buffers. Logs under the family's tag.
class SetupLockHold {
 public:
  SetupLockHold(FileLock& lock, const char* tag);
  ~SetupLockHold();
  SetupLockHold(const SetupLockHold&) = delete;
  SetupLockHold& operator=(const SetupLockHold&) = delete;
  // 1 when held; 6 when the wait ran out, 7 when the lock cannot be had.
  int Status() const { return status_; }

 private:
  FileLock& lock_;
  const char* tag_;
  int status_;
};

// The buffer set-up job of both board families: the result of `setup`, 3
// when it fails with an exception.
int RunBufferSetupCaught(const std::function<int()>& setup);

int64_t PollLimitMs();
uint16_t Crc16Modbus(const uint8_t* data, size_t length);
// The local default-configuration file, read or written whole; the log
// lines name the family's board (RecordLog, cxp_config_record.h).
struct RecordLog;
int ReadCfgFile(const std::string& name, std::shared_ptr<std::vector<uint8_t>>* out, const RecordLog& log);
int WriteCfgFile(const std::string& name, const uint8_t* data, uint32_t length, const RecordLog& log);

// Puts a board message into its queue. A refused message (the queue could
// not grow) is retried for up to a second, while the library is attached: a
// lost stop would leave a counted grab running, a lost frame-ready its buffer
// unreleased; past that the message is given up (false) rather than holding
// the job that posts it for ever.
template <class Queue, class Token, class Message>
bool PostMessage(Queue& queue, Token& producer, const Message& m, bool token) {
  const auto start = std::chrono::steady_clock::now();
  while (!(token ? queue.enqueue(producer, m) : queue.enqueue(m))) {
    if (!IsLibraryAttached() || std::chrono::steady_clock::now() - start > std::chrono::seconds(1)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zun_cxp
