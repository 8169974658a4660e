// Helpers shared by the CoaXPress board's sources.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zun_cxp {

// UART registers of a link, inside the link block 0x10000 × (port + 1).
inline constexpr uint32_t kUartTxData = 0x200;
inline constexpr uint32_t kUartRxCount = 0x204;
inline constexpr uint32_t kUartRxData = 0x208;

// Cross-process lock by name (DDR slots, buffer set-up of a board group).
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  void SetName(const std::string& name);  // releases a held lock
  bool TryLock();
  bool Lock(std::chrono::milliseconds limit);
  void Release();
  bool Held() const;

 private:
  std::mutex lock_;
  std::string path_;
  int fd_ = -1;
};

int64_t PollLimitMs();
uint16_t Crc16Modbus(const uint8_t* data, size_t length);
int ReadCfgFile(const std::string& name, std::shared_ptr<std::vector<uint8_t>>* out);
int WriteCfgFile(const std::string& name, const uint8_t* data, uint32_t length);

}  // namespace zun_cxp
