/*
 * Runs one camera job at a time on a worker thread: listing the GigE cameras, forcing an address,
 * or forcing it and then storing it in the camera. startJob picks the job and run dispatches it.
 * The address jobs read currentRecord, which must be filled in before the start, and copy it back
 * into deviceList only when every camera call succeeded. Results leave through signals.
 */
#include "IpContorlThread.h"

#include <atomic>
#include <memory>

namespace {
std::atomic<bool> libraryInitialised{false};

// An open camera, closed however the job ends.
class OpenDevice {
 public:
  ZUN_STATUS open(uint32_t index) { return ZunDevOpen(index, 4, &handle_); }
  ~OpenDevice() {
    if (handle_) ZunDevClose(handle_);
  }
  ZUN_DEVICE handle() const { return handle_; }

 private:
  ZUN_DEVICE handle_ = nullptr;
};
}  // namespace

bool cameraLibraryInitialised() { return libraryInitialised; }

QString hostText(const IpDeviceRecord& r) {
  return QString::fromLatin1(r.gige.netInterface) + "(" + QString::fromLatin1(r.gige.hostIp) + "[" +
         QString::fromLatin1(r.gige.hostMac) + "])";
}

QString cameraText(const IpDeviceRecord& r) {
  return QString::fromLatin1(r.info.model) + "(" + QString::fromLatin1(r.gige.ip) + "[" +
         QString::fromLatin1(r.gige.mac) + "])";
}

IpContorlThread::IpContorlThread() = default;

// The wait comes first because a running job may still be using the records that clearList
// deletes.
IpContorlThread::~IpContorlThread() {
  wait();
  clearList();
}

// Blocks the caller until the previous job has ended, so job_ does not change under a running
// run().
void IpContorlThread::startJob(int type) {
  wait();
  job_ = type;
  start(QThread::InheritPriority);
}

// Without a match the result is a copy of the last record; an empty list gives a default record,
// whose index is 0.
IpDeviceRecord IpContorlThread::findRecord(int index) const {
  IpDeviceRecord result;
  for (const IpDeviceRecord* r : deviceList) {
    result = *r;
    if (r->index == index) break;
  }
  return result;
}

void IpContorlThread::run() {
  switch (job_) {
    case kList: listDevices(); break;
    case kSetPersistent: setPersistentIp(); break;
    case kForce: forceIp(); break;
    default: break;
  }
  // Emitted after failed and unknown jobs too, and while the thread is still finishing; the wait
  // in startJob covers that gap.
  emit signal_thread_exit();
}

void IpContorlThread::clearList() {
  qDeleteAll(deviceList);
  deviceList.clear();
}

void IpContorlThread::listDevices() {
  if (!libraryInitialised) {
    if (ZunManInitialize() != 0) return;
    libraryInitialised = true;
  }
  // A failed initialisation returns before this and keeps the old list; a failed count leaves it
  // empty.
  clearList();
  uint32_t count = 0;
  if (ZunManGetDeviceCount(&count) != 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    auto record = std::make_unique<IpDeviceRecord>();
    if (ZunManGetGigEDeviceInfo(i, &record->gige) != 0 || ZunManGetDeviceInfo(i, &record->info) != 0) continue;
    // The library's index, not the list position: if camera 1 of 3 cannot be read, the list holds
    // indexes 0 and 2.
    record->index = static_cast<int32_t>(i);
    deviceList.append(record.release());
  }
}

bool IpContorlThread::force(const char* module) {
  const ZUN_GIGE_DEVICE_INFO& g = currentRecord.gige;
  const ZUN_STATUS s = ZunGigEDevForceIp(g.mac, g.ip, g.mask, g.gateway);
  if (s != 0) reportStatus(module, s);
  return s == 0;
}

void IpContorlThread::setPersistentIp() {
  if (!force("Set Ip Address")) return;
  // Closed on every return below, after the signal has been emitted.
  OpenDevice device;
  if (const ZUN_STATUS s = device.open(static_cast<uint32_t>(currentRecord.index)); s != 0) {
    reportStatus("ZunDevOpen", s);
    return;
  }
  const ZUN_GIGE_DEVICE_INFO& g = currentRecord.gige;
  if (const ZUN_STATUS s = ZunGigEDevSetPersistentIpAddress(device.handle(), g.ip, g.mask, g.gateway); s != 0) {
    reportStatus("Set Ip Address", s);
    return;
  }
  storeCurrentRecord();
}

void IpContorlThread::forceIp() {
  if (force("Force Ip")) storeCurrentRecord();
}

// The list then holds the new address values; a record that vanished from the
// list gets no success signal.
void IpContorlThread::storeCurrentRecord() {
  for (IpDeviceRecord* r : deviceList) {
    if (r->index != currentRecord.index) continue;
    *r = currentRecord;
    emit signal_set_ip_success(true, QString());
    return;
  }
}

void IpContorlThread::reportStatus(const char* module, ZUN_STATUS status) {
  char name[128], description[128], moduleName[128];
  // Each size goes in as its buffer's capacity.
  uint32_t nameSize = sizeof name, descriptionSize = sizeof description, moduleSize = sizeof moduleName;
  QString text;
  if (ZunManGetStatusText(status, name, &nameSize, description, &descriptionSize, moduleName, &moduleSize) != 0)
    text = "Status:Failed to get the error message";
  else if (status != 0)
    text = QString::asprintf("Module:%s - Status:%s", module, name);
  emit signal_set_ip_success(false, text);
}
