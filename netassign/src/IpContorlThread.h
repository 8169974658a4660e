// Netassign's one worker: every camera-library call that can take time runs
// here (listing the GigE Vision cameras with their host adapters, storing a
// persistent configuration, forcing a temporary one). The page touches the
// device list and the current record only while the worker is idle.
#pragma once

#include <QList>
#include <QString>
#include <QThread>

#include <cstddef>
#include <cstdint>

#include "vornc/vornc.h"

struct IpDeviceRecord {
  int32_t index = 0;
  ZUN_DEVICE_INFO info{};
  ZUN_GIGE_DEVICE_INFO gige{};
};
static_assert(sizeof(IpDeviceRecord) == 1292);
static_assert(offsetof(IpDeviceRecord, info) == 4 && offsetof(IpDeviceRecord, gige) == 516);

// The texts of a record as the page shows them.
QString hostText(const IpDeviceRecord& r);    // adapter(address[MAC])
QString cameraText(const IpDeviceRecord& r);  // model(address[MAC])

// True once the camera library was initialised in this process.
bool cameraLibraryInitialised();

class IpContorlThread : public QThread {
  Q_OBJECT
 public:
  enum Job { kList = 0, kSetPersistent = 1, kNothing = 2, kForce = 3 };

  IpContorlThread();
  ~IpContorlThread() override;

  void startJob(int type);
  IpDeviceRecord findRecord(int index) const;
  int jobType() const { return job_; }

  QList<IpDeviceRecord*> deviceList;
  IpDeviceRecord currentRecord;

 signals:
  void signal_thread_exit();
  void signal_set_ip_success(bool ok, QString strInfo);

 protected:
  void run() override;

 private:
  void listDevices();
  void setPersistentIp();
  void forceIp();
  bool force(const char* module);
  void storeCurrentRecord();
  void reportStatus(const char* module, ZUN_STATUS status);
  void clearList();

  int job_ = kList;
};
