// User-mode side of the Camera Link board driver: finds the boards through the
// driver's device interface, names them, opens one board's stream channel
// (one process per board), checks the driver version and the PCIe link, and
// carries every I/O control and register access of the board.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "drivers/tarsel_abi.h"

class ZunTarselDev {
 public:
  ZunTarselDev() = default;
  virtual ~ZunTarselDev();
  ZunTarselDev(const ZunTarselDev&) = delete;
  ZunTarselDev& operator=(const ZunTarselDev&) = delete;

  // Process-wide device list.
  static void EnumerateDevices();
  static int GetDeviceCount();
  static int GetDeviceName(unsigned index, char* buffer, uint32_t* size, int kind);
  static unsigned DeviceCount();

  int OpenBoard(unsigned index, int kind);
  int StopTransfer();
  int IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                uint32_t* returned = nullptr);
  int ReadRegister(uint16_t window, uint32_t offset, uint32_t* value);
  int WriteRegister(uint16_t window, uint32_t offset, uint32_t value);
  // The raw register write request; the caller holds RegisterLock().
  int WriteRegisterRaw(uint16_t window, uint32_t offset, uint32_t value);
  int GetBlockList(uint32_t ignored, uint32_t* count, uint64_t* entries);
  int RegisterEvent(uint32_t type, win32::HANDLE event);
  int UnregisterEvent(uint32_t type, win32::HANDLE event);
  int LockUserBuffer(uint32_t lineBytes, uint32_t lines, uint32_t lights, uint32_t count,
                     uint64_t addresses);
  int QueryItem(uint32_t item, uint64_t* value);
  int SetItem(uint32_t item, uint64_t value);
  int ReConfigure(unsigned index, int kind);
  int RestartDevice(unsigned index, bool* needReboot);
  int CloseStreamChannel();

  std::atomic<bool> transferFlag{false};
  uint32_t windowSelector = 1;
  std::recursive_mutex& ChannelLock() { return channelLock_; }
  std::recursive_mutex& RegisterLock() { return registerLock_; }
  bool IsOpen();
  // Closes the channel and releases the ownership mutex (board close).
  void CloseHandles();

 private:
  int CreateOwnerMutex(unsigned index, int kind);
  int OpenStreamChannel(unsigned index, int kind);
  int GetStreamPath(unsigned index);
  // Reads the driver version on the stream channel; the driver refuses the
  // user-buffer lock on a channel where it has not been read.
  int CheckDriverVersion(unsigned index);

  win32::HANDLE stream_ = win32::INVALID_HANDLE_VALUE;
  win32::HANDLE ownerMutex_ = win32::INVALID_HANDLE_VALUE;
  std::recursive_mutex channelLock_;  // the stream channel handle; serialises every request
  std::recursive_mutex registerLock_;
  std::string streamPath_;
  std::string interfacePath_;  // of the opened board, for its restart
};
