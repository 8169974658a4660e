// The abstract board: one virtual operation per board export. The board
// families derive from it; the board table holds them by shared pointer.
#pragma once

#include "board_status.h"

#include <cstdint>
#include <string>

#include "Grabcore.h"
#include "ZunBufferView.h"
#include "ZunPrmManager.h"

class ZunBoard {
 public:
  ZunBoard();
  virtual ~ZunBoard();
  ZunBoard(const ZunBoard&) = delete;
  ZunBoard& operator=(const ZunBoard&) = delete;

  virtual int Open(int type, unsigned familyIndex, VORN_OPEN_INFO info);
  virtual int OpenDevice(int type, unsigned familyIndex);
  virtual int Close();
  virtual int LoadConfigurationFromFile(const char* path);
  virtual int SaveConfigurationToFile(const char* path);
  virtual int GetInfo(unsigned id, int* value);
  virtual int SetInfo(unsigned id, int value);
  virtual int RegisterCallback(unsigned eventType, VORN_CALLBACK callback, void* context);
  virtual int UnRegisterCallback(unsigned eventType);
  virtual int StartGrab(int imageCount);
  virtual int StopGrab();
  virtual int WaitGrab();
  virtual int ClearGrab();
  virtual int GetBufferAddress(int index, void** address);
  virtual int GetBufferView(int index, ZunBufferView* view);
  virtual int SetBufferAddress(int index, void* address);
  virtual int GetBufferBusAddress(int index, VORN_BUS_ADDRESS* out);
  virtual int SetBufferBusAddress(int index, uint64_t address, uint64_t size);
  virtual int GetBufferStatus(int index, VORN_BUFFER_STATUS* status);
  virtual int GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* status);
  virtual int ReleaseBuffer(int index);
  virtual int GetCameraStatus(unsigned* status);
  virtual int GetSerialPort(int* port);
  virtual int GetFrameRate(double* rate);
  virtual bool IsGrabbing();
  virtual int ReadCXPUart(char* buffer, unsigned* length);
  virtual int WriteCXPUart(const char* data, unsigned length);
  virtual int WaitCXPUart(unsigned timeoutMs);
  virtual int ReadRegisterByBar(unsigned bar, unsigned offset, unsigned* value);
  virtual int ReadRegister(unsigned address, unsigned* value);
  virtual int WriteRegisterByBar(unsigned bar, unsigned offset, unsigned value);
  virtual int WriteRegister(unsigned address, unsigned value);
  virtual int ReadRegisterByBarAsync(unsigned bar, unsigned offset, unsigned* value);
  virtual int WriteRegisterByBarAsync(unsigned bar, unsigned offset, unsigned value);
  virtual int RegisterAsyncStart();
  virtual int RegisterSync();
  virtual int GetCentralLine(unsigned* id, void* info, unsigned* count);

  // Camera Link only: VornPrepareGrab reaches it on boards that say yes to
  // IsCameraLinkBoard (the Camera Link family overrides both).
  virtual bool IsCameraLinkBoard() const { return false; }
  virtual int PrepareGrab() { return VORN_STATUS_NOT_SUPPORTED; }

  // The end of a family's StartGrab in the waiting grab mode: lets the
  // board-table mutex go, then waits for the end of the grab (WaitGrab).
  int WaitStartedGrab();

  int BoardType() const { return boardType_; }
  int BoardIndex() const { return boardIndex_; }
  const std::string& Name() const { return name_; }
  ZunPrmManager& PrmManager() { return prmManager_; }
  const ZunPrmManager& PrmManager() const { return prmManager_; }

 protected:
  // Fields owned by the base; the families set them in their Open.
  int boardType_ = -1;
  int boardIndex_ = 0;
  ZunPrmManager prmManager_;

 public:
  // Set by a family when its frame-buffer set-up is current; cleared when a
  // setting that affects the layout changes.
  uint32_t bufferSetupValid = 0;
  // Buffer whose per-buffer frame-ready callback is running, or -1.
  int32_t currentCallbackBuffer = -1;

 protected:
  std::string name_ = "Unknown";
};


// Busy-waits at least the given time; returns the microseconds waited.
int DelayMicroseconds(int microseconds);
