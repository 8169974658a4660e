// The camera command channel: one text command out, the reply back, over a
// COM port or a CoaXPress board's UART. Statuses: 0 reply complete, -1 time-out,
// -2 busy (or a raw write asked of CoaXPress), -3 CoaXPress write failed,
// -4 not open, -5 cancelled.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "serial_port.h"

namespace sensorpanel {

struct SensorpanelState;

enum ChannelStatus { kComplete = 0, kTimeOut = -1, kBusy = -2, kCxpWriteFailed = -3, kNotOpen = -4, kCancelled = -5 };

// The plain channel: open, close and the scan's probes.
class CMolbCameraConfig {
 public:
  explicit CMolbCameraConfig(SensorpanelState* app = nullptr);
  virtual ~CMolbCameraConfig();
  CMolbCameraConfig(const CMolbCameraConfig&) = delete;
  CMolbCameraConfig& operator=(const CMolbCameraConfig&) = delete;

  virtual bool IsOpen() { return open_; }
  virtual int WriteRaw(const void* data, int length) { return kNotOpen; }
  virtual int SendAndWait(const char* command, char* reply, int waitMs) { return kNotOpen; }
  virtual int ReadReply(char* reply, int* length, int waitMs) { return kNotOpen; }
  virtual bool CancelWait() { return true; }
  virtual bool IsPortInUse() { return port_.AccessDenied(); }
  virtual bool Open(const std::string& portName, int baud);
  virtual bool Close();
  // The rate of the last Open.
  int OpenedBaud() const { return baud_; }

  // The scan's probes: a listing (or information) reply into *reply.
  bool ProbeInfo(std::string* reply);
  bool ProbeList(std::string* reply);
  bool QueryListCxp(std::string* reply);

  // What a waiting caller runs between its checks (the GUI dispatches its
  // window messages there); by default a short sleep.
  static void SetMessagePump(std::function<void()> pump);
  static void Pump();

 protected:
  bool Probe(int firstWaitMs, const std::string& command, std::string* reply);
  bool WaitReply(int ms);
  // What arrives within ms up to a reply that ends with ">Ok"; true then.
  bool CollectReply(int ms, std::string* reply);
  void GetReceivedCxp(char* buffer, int* length);
  bool CxpRead(std::string* chunk);

  SensorpanelState* app_;
  CSerialPort port_;
  // Asked from other threads (the menu, the temperature poll) while the rate
  // search opens and closes the channel on its worker.
  std::atomic<bool> open_{false};
  std::atomic<int> baud_{0};
  void* cxp_ = nullptr;
  std::mutex cxpLock_;
  std::string cxpBuffer_;
};

// The application's channel: requests wait on a worker, pumping messages.
class CMolbCameraConfig_Cam29 : public CMolbCameraConfig {
 public:
  explicit CMolbCameraConfig_Cam29(SensorpanelState* app = nullptr);
  ~CMolbCameraConfig_Cam29() override;

  int WriteRaw(const void* data, int length) override;
  int SendAndWait(const char* command, char* reply, int waitMs) override;
  int ReadReply(char* reply, int* length, int waitMs) override;
  bool CancelWait() override;
  bool Open(const std::string& portName, int baud) override;
  bool Close() override;

  std::atomic<bool> m_bWaiting{false};
  std::atomic<bool> m_bBusy{false};
  std::atomic<bool> m_bCxpCancel{false};

 private:
  int Wait(int waitMs);
  int SendAndWaitCxp(const char* command, char* reply, int waitMs);
  void WaiterThread();
  void CxpReaderThread();
  void StopWorker();

  std::thread worker_;
  win32::HANDLE stop_ = nullptr, start_ = nullptr;  // auto reset
  std::atomic<int> waitMs_{0};
  std::atomic<int> status_{0};
};

// The application always runs the same channel class.
std::unique_ptr<CMolbCameraConfig> CreateCameraConfig(const std::string& model, SensorpanelState* app);

}  // namespace sensorpanel
