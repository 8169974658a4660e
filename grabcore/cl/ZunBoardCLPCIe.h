// The Camera Link board: the ZunBoard of boards driven by the Tarsel driver.
// It brings together the device layer, the frame buffers, the ten event
// monitors and the polling thread, the callbacks, the grab-message queue and
// the parameter handlers.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <concurrentqueue/concurrentqueue.h>

#include "BufferManager.h"
#include "ZunBoard.h"
#include "ZunThread.h"
#include "ZunCallback.h"
#include "ZunTarselDev.h"
#include "ZunTarselEventMonitor.h"
#include "cl_params.h"

// A grab message: type and value (the other two words are unused).
struct ZunGrabMessage {
  uint64_t type;
  uint64_t value;
  uint64_t reserved[2];
};
static_assert(sizeof(ZunGrabMessage) == 32);

class ZunBoardCLPCIe : public ZunBoard, private grabcore::cl::ClParamHost, private grabcore::cl::ClHardware {
 public:
  ZunBoardCLPCIe();
  ~ZunBoardCLPCIe() override;

  int Open(int type, unsigned familyIndex, VORN_OPEN_INFO info) override;
  int OpenDevice(int type, unsigned familyIndex) override;
  int Close() override;
  int LoadConfigurationFromFile(const char* path) override;
  int SaveConfigurationToFile(const char* path) override;
  int GetInfo(unsigned id, int* value) override;
  int SetInfo(unsigned id, int value) override;
  int RegisterCallback(unsigned eventType, VORN_CALLBACK callback, void* context) override;
  int UnRegisterCallback(unsigned eventType) override;
  int StartGrab(int imageCount) override;
  int StopGrab() override { return StopGrab(true); }
  int WaitGrab() override;
  int ClearGrab() override;
  int GetBufferAddress(int index, void** address) override;
  int GetBufferView(int index, ZunBufferView* view) override { return bufferManager.GetView(index, view); }
  int SetBufferAddress(int index, void* address) override;
  int GetBufferBusAddress(int, VORN_BUS_ADDRESS*) override { return VORN_STATUS_NOT_SUPPORTED; }
  int SetBufferBusAddress(int, uint64_t, uint64_t) override { return VORN_STATUS_NOT_SUPPORTED; }
  int GetBufferStatus(int index, VORN_BUFFER_STATUS* status) override;
  int GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* status) override;
  int ReleaseBuffer(int index) override;
  int GetCameraStatus(unsigned* status) override;
  int GetSerialPort(int* port) override;
  int GetFrameRate(double* rate) override;
  bool IsGrabbing() override;
  int ReadRegisterByBar(unsigned bar, unsigned offset, unsigned* value) override;
  int ReadRegister(unsigned address, unsigned* value) override;
  int WriteRegisterByBar(unsigned bar, unsigned offset, unsigned value) override;
  int WriteRegister(unsigned address, unsigned value) override;
  bool IsCameraLinkBoard() const override { return true; }
  int PrepareGrab() override;

  int RegisterDeviceEvents();
  int UnregisterDeviceEvents();
  void ResetGrab();
  bool IsReleasePending();
  bool IsVariableLengthFrameMode();

  // Event handlers, run on the monitor threads.
  int OnFrameEnd(ZunTarselEventMonitor& m);
  int OnInputEdge(ZunTarselEventMonitor& m);
  int OnTriggerIgnored(ZunTarselEventMonitor& m);
  int OnFrameLost(ZunTarselEventMonitor& m);
  int OnTimeout(ZunTarselEventMonitor& m);
  int OnUserEvent(ZunTarselEventMonitor& m);

  // Frame-ready processing (under grabLock).
  void ProcessReadyData();
  uint64_t DetermineCopySize(uint32_t ignored, uint64_t* kernelBytes);
  int CopyFromKernel(uint64_t bytes);
  bool CheckIncompleteFrame(uint64_t* frameBytes, bool* frameEnd);
  uint64_t QueryFrameBytes(bool* frameEnd);
  void CheckTriggerCounters();
  void ReadBlockHeaders();
  void DumpTransferContext();
  void PollStateThread();

  uint32_t kernelBlockBytes = 0;
  ZunTarselDev device;

 private:
  // ClParamHost and ClHardware.
  grabcore::cl::ClSettings& Settings() override { return prmManager_.settings; }
  grabcore::cl::ClHardware& Hardware() override { return *this; }
  uint32_t KernelBlockBytes() override { return kernelBlockBytes; }
  grabcore::cl::ClLayout ComputeLayout(bool alignTo8, int* status) override;
  grabcore::cl::ClLayout CurrentLayout() override;
  int AllocateBuffers(int count) override;
  int BufferCount() override { return static_cast<int>(bufferManager.Count()); }
  int LockBuffers() override;
  int TransferMode() override { return static_cast<int>(bufferManager.TransferMode()); }
  void SetTransferMode(int mode) override { bufferManager.SetTransferMode(static_cast<uint32_t>(mode)); }
  int ReleaseMode() override { return static_cast<int>(bufferManager.ReleaseMode()); }
  void SetReleaseMode(int mode) override { bufferManager.SetReleaseMode(static_cast<uint32_t>(mode)); }
  int& GrabMode() override { return grabMode_; }
  uint64_t LastFrameEndTime() override { return lastFrameEndTime_; }
  int CallbackBufferOnThisThread() override;
  uint32_t& PendingSoftwareTriggers() override { return softwareTriggersPending_; }
  uint32_t& ChannelEnableMask() override { return channelEnableMask_; }
  int PortIndex() override { return -1; }
  int PciConfiguration(uint8_t (&config)[256]) override;
  int WriteReg(uint32_t offset, uint32_t value) override;
  int ReadReg(uint32_t offset, uint32_t* value) override;
  int SetItem(uint32_t item, uint64_t value) override { return device.SetItem(item, value); }
  int QueryItem(uint32_t item, uint64_t* value) override { return device.QueryItem(item, value); }
  void DelayUs(int us) override { DelayMicroseconds(us); }
  void SleepMs(int ms) override;

  uint16_t Window() const { return static_cast<uint16_t>(device.windowSelector); }
  int RawWrite(uint32_t offset, uint32_t value);
  void Post(uint64_t type, uint64_t value, const char* failureText);
  bool Enqueue(const ZunGrabMessage& message);
  ZunTarselEventMonitor* Monitor(uint32_t type);
  void Invoke(uint32_t type, bool enabled);
  void ResetBookkeeping(bool fromStart);
  void ComputeChunk();
  void ReadTriggerCounters(const char* text);
  void StartMonitors();
  // Stops the transfer and the monitors; without `waitMonitors` it only asks
  // them to stop (the time-out monitor's stop: a callback on another monitor
  // may be stopping the grab and waiting for the time-out monitor).
  int StopGrab(bool waitMonitors);
  void StopMonitors(bool wait = true);
  // The transfer runs (the device's transfer flag).
  bool Transferring() const { return device.transferFlag; }
  uint32_t LineBytes();

  std::shared_ptr<ZunTarselEventMonitor> inputEdgeMonitor_;
  std::map<uint32_t, std::shared_ptr<ZunTarselEventMonitor>> eventMonitors_;
  std::map<uint32_t, ZunCallbackPtr> callbacks_;
  std::mutex lineCountMutex_;
  uint32_t lineCountProgress_[5] = {};
  ZunCallbackMap lineCountCallbacks_;
  std::mutex lineClassMutex_;
  uint32_t lineClassProgress_[5] = {};
  ZunCallbackMap lineClassCallbacks_;
  std::mutex bufferReadyLock_;
  ZunCallbackMap bufferReadyCallbacks_;
  uint16_t frameStartCount_ = 0;
  uint16_t frameStartCountSeen_ = 0;
  uint32_t frameEndCount_ = 0;
  std::recursive_mutex grabLock_;
  BufferManager bufferManager;
  std::mutex stopLock_;
  int grabMode_ = 0;
  std::atomic<uint32_t> framesRemaining_{0};
  uint32_t framesRequested_ = 0;
  std::atomic<int> countedGrab_{0};
  uint64_t framesDone_ = 0;
  uint64_t bytesReceived_ = 0;
  std::atomic<uint64_t> readyFrames_{0};
  uint64_t transferChunkBytes_ = 0;
  uint64_t lastFrameEndTime_ = 0;
  uint64_t currentTimeStamp_ = 0;
  uint64_t previousTimeStamp_ = 0;
  bool frameEndPending_ = false;
  ZunThread pollThread_;
  bool cameraPresent_ = false;
  std::atomic<bool> opened_{false};
  uint32_t softwareTriggersPending_ = 0;
  moodycamel::ConcurrentQueue<ZunGrabMessage> messageQueue_{16384};
  // Every producer puts its messages in through one token under a short
  // lock: the queue keeps order only within one producer's messages, and
  // the frame-end monitors, the program's thread and the polling thread all
  // post, while the consumer must see them in the order they were put in.
  std::mutex postLock_;
  moodycamel::ProducerToken postToken_{messageQueue_};
  std::unique_ptr<uint8_t[]> workBuffer1_, workBuffer2_;
  // Program memory by buffer index that the next allocation puts back
  // into the rebuilt records (SetBufferAddress).
  std::vector<void*> programMemory_;
  uint32_t currentFrameId_ = 0, previousFrameId_ = 0;
  uint32_t channelCounts_[8] = {};
  uint32_t channelEnableMask_ = 0;
  uint32_t channelRisingMask_ = 0;
  std::atomic<int> reportingChannel_{-1};
  // Status of this board's grab end (time-out or abort); set by the monitor
  // threads, read by the waiting program thread.
  std::atomic<int> grabStatus_{0};
  std::atomic<bool> grabResetRequested_{false};
  std::atomic<std::thread::id> callbackThread_{};
};

#include "cl_family.h"
