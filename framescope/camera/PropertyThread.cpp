/*
 * Runs the work on the camera and the board as tasks of one worker thread, one at a time, and
 * reports the results by signals. Scan, open and close wait for the running task and then start
 * their own. Edited values, names of changed features and polling marks are instead stored under
 * locks, and startPendingWork starts a task for them when the thread is idle or has just finished.
 * A scan fills entries_, an open takes its board and camera from that list by index, and a close
 * resets those indexes.
 */
#include "PropertyThread.h"

#include <cmath>

#include "BoardLibrary.h"
#include "DeviceStatus.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

namespace {

// Allocates a feature for the length of one use.
class FeatureHandle {
 public:
  // The status is kept beside the handle because a caller has to test it before using the handle.
  // The destructor frees the feature on every way out of a block, including the many early
  // continues below.
  FeatureHandle(ZUN_DEVICE device, const QByteArray& name) { status = ZunDevAllocFeature(device, name.constData(), &handle); }
  ~FeatureHandle() { if (handle) ZunDevFreeFeature(handle); }
  FeatureHandle(const FeatureHandle&) = delete;
  FeatureHandle& operator=(const FeatureHandle&) = delete;
  ZUN_FEATURE handle = nullptr;
  ZUN_STATUS status;
};

// A substring is enough, so "WidthMax" counts as an image feature just as "Width" does.
bool isImageFeature(const QString& name) {
  for (const char* word : {"Width", "Height", "PixelFormat", "SensorTaps"})
    if (name.contains(QLatin1String(word))) return true;
  return false;
}

}  // namespace

PropertyThread::PropertyThread(QObject* parent) : HandOverThread(parent) {
  registerFeatureStructMetaType();
  connect(&boardTimer_, &QTimer::timeout, this, &PropertyThread::slotTimerTimeOut);
  connect(&statusTimer_, &QTimer::timeout, this, &PropertyThread::slotTimerTempTimeOut);
  // Writes queued while another task ran start once it has ended.
  connect(this, &QThread::finished, this, &PropertyThread::startPendingWork, Qt::QueuedConnection);
  // Queued after the write's records and answer, so the panel has taken them first.
  connect(this, &PropertyThread::signal_board_write_answered, this, &PropertyThread::takeBoardWriteAnswer,
          Qt::QueuedConnection);
  // Both timers run for the object's whole life; their slots decide at each tick whether there is
  // a board to read.
  boardTimer_.start(2000);
  statusTimer_.start(1000);
}

// The worker uses this object's members, so it must have ended before they are destroyed.
PropertyThread::~PropertyThread() { wait(); }

QString PropertyThread::text(const char* english, const char* chinese) const {
  return LanguageType != 0 ? QString::fromUtf8(english) : QString::fromUtf8(chinese);
}

void PropertyThread::startTask(int task) {
  // work() reads task_ when the new run begins, so the number may be replaced only after the
  // previous run has ended.
  waitWithEvents([this] { return !isRunning(); });
  task_ = task;
  start();
}

void PropertyThread::startScan() { startTask(kScan); }

void PropertyThread::openDevice(int entryIndex, int cameraIndex, const QByteArray& movedMac) {
  // This wait comes before any member is set, because a running task may still be using entries_,
  // currentFrameGrabber or the indexes. The wait inside startTask would come too late for that.
  waitWithEvents([this] { return !isRunning(); });
  movedMac_ = movedMac;
  // Board and camera can be opened separately: an entry index outside the list leaves the board
  // out, and a negative camera index leaves the camera out.
  openBoard_ = entryIndex >= 0 && entryIndex < entries_.size();
  entryIndex_ = openBoard_ ? entryIndex : -1;
  if (openBoard_) {
    g_openDeviceKind = entries_[entryIndex].kind;
    // The grabber object is kept while the kind stays the same and replaced when it changes.
    // Pointers to it must not be kept across an open.
    if (!currentFrameGrabber || currentFrameGrabber->kind() != g_openDeviceKind) {
      delete currentFrameGrabber;
      currentFrameGrabber = createFrameGrabber(g_openDeviceKind);
    }
  }
  openCamera_ = cameraIndex >= 0;
  cameraIndex_ = cameraIndex;
  startTask(kOpen);
}

void PropertyThread::closeDevice() {
  // During shutdown the devices are closed in the calling thread, with no task and no status
  // signal. This path does not wait, so a running task has to be ended before it is taken.
  if (g_appClosing) {
    if (currentFrameGrabber) currentFrameGrabber->close();
    if (g_deviceOpen) ZunDevClose(g_deviceHandle);
    g_deviceHandle = nullptr;
    g_deviceOpen = false;
    return;
  }
  startTask(kClose);
}

QVariant PropertyThread::correctedValue(const ZunEditedValue& e) {
  // An increment smaller than 1e-6 counts as none, and the value is then returned as it came,
  // without being raised to the minimum either.
  if (e.kind == kEditorDoubleSpinBox && e.hasMinimum && e.hasIncrement && std::fabs(e.increment.toDouble()) >= 1e-6) {
    const double min = e.minimum.toDouble(), inc = e.increment.toDouble();
    double v = std::max(e.value.toDouble(), min);
    // Takes the step at or below the value and moves one up if more than half an increment is
    // left. With minimum 0 and increment 0.5, 1.3 gives n = 2 and 1.0; the rest of 0.3 exceeds
    // 0.25, so the result is 1.5. A rest of exactly half stays on the lower step.
    const double n = std::floor((v - min) / inc + 1e-6);
    double snapped = min + n * inc;
    if (v - snapped > inc / 2) snapped += inc;
    return snapped;
  }
  if ((e.kind == kEditorSpinBox || e.kind == kEditorSpinBoxLong) && e.hasMinimum && e.hasIncrement &&
      e.increment.toLongLong() != 0) {
    const qint64 min = e.minimum.toLongLong(), inc = e.increment.toLongLong();
    // Whole numbers are not rounded to the nearest step, because the integer division drops the
    // rest: with minimum 16 and increment 4, 27 gives 16 + 2 * 4 = 24.
    const qint64 v = min + ((e.value.toLongLong() - min) / inc) * inc;
    // The variant keeps the integer width that belongs to the editor kind, int or 64 bits.
    return e.kind == kEditorSpinBox ? QVariant(static_cast<int>(v)) : QVariant(v);
  }
  return e.value;
}

void PropertyThread::writeCameraFeature(ZunEditedValue& edited) {
  // The corrected value goes back through the reference, so the caller can show the number that is
  // really queued.
  edited.value = correctedValue(edited);
  queueWrite(edited, false);
}

void PropertyThread::writeBoardParam(ZunEditedValue& edited) {
  // Values of other editor kinds are queued as they are; writeBoardTask has a numeric setter only
  // for this one.
  if (edited.kind == kEditorSpinBox) edited.value = correctedValue(edited);
  queueWrite(edited, true);
}

// A starter that waited here would run the GUI's events, and a write started
// from them (a held arrow key) would finish first and be overwritten by the
// older one; the queue keeps their order instead.
void PropertyThread::queueWrite(const ZunEditedValue& edited, bool board) {
  // Two counts follow a board write. The worker lowers boardWrites_ once it has finished with the
  // board model, while boardWritesUnanswered_ falls later, in takeBoardWriteAnswer. Both are
  // raised before the write is appended, because a worker already emptying the queue could take it
  // at once and count down first.
  if (board) {
    ++boardWritesUnanswered_;
    boardWrites_.fetch_add(1, std::memory_order_relaxed);
  }
  {
    std::lock_guard lock(writeLock_);
    writes_.append({edited, board});
  }
  startPendingWork();
}

void PropertyThread::startPendingWork() {
  // Nothing is lost by returning here, since the thread's finished signal calls this method again.
  // The order of the checks below is the priority: edited values first, then changed features,
  // then polled ones. One call starts one task, and the end of that task brings up the next.
  if (isRunning()) return;
  int task = -1;
  {
    std::lock_guard lock(writeLock_);
    // This one task number stands for both kinds of write; applyQueuedWrites tells them apart by
    // the board flag of each entry.
    if (!writes_.isEmpty()) task = kWriteFeature;
  }
  if (task < 0) {
    QMutexLocker lock(&changedLock_);
    if (!changedFeatures_.isEmpty()) task = kChanged;
  }
  if (task < 0) {
    QMutexLocker lock(&pollingLock_);
    for (const ZunPollingRecord& p : polled_)
      if (p.pending) task = kPolled;
  }
  if (task < 0) return;
  task_ = task;
  start();
}

void PropertyThread::applyQueuedWrites() {
  // Runs until the queue is found empty, so a write added meanwhile is carried out in the same run
  // and in its order. The lock covers only the removal of one entry, which lets more edits be
  // queued while a slow device call is under way.
  for (;;) {
    bool board = false;
    {
      std::lock_guard lock(writeLock_);
      if (writes_.isEmpty()) return;
      const QueuedWrite w = writes_.takeFirst();
      edited_ = w.edited;
      board = w.board;
    }
    if (board)
      writeBoardTask();
    else
      writeFeatureTask();
  }
}

void PropertyThread::whenBoardWritesDone(QObject* context, std::function<void()> step) {
  // With no answer outstanding the step runs inside this call; otherwise it runs later, after the
  // steps already waiting. The caller must therefore not rely on either moment.
  if (boardWritesUnanswered_ == 0)
    step();
  else
    boardIdleSteps_.append({context, std::move(step)});
}

void PropertyThread::takeBoardWriteAnswer() {
  // With three writes outstanding, the first two answers only lower the count and the third lets
  // the steps run.
  if (--boardWritesUnanswered_ > 0) return;
  // A step that queues a board write leaves the rest for that write's answer.
  while (boardWritesUnanswered_ == 0 && !boardIdleSteps_.isEmpty()) {
    // The step leaves the list before it runs, because it may queue a board write or add another
    // step itself. A step whose context is null by then is dropped.
    const auto next = boardIdleSteps_.takeFirst();
    if (next.first) next.second();
  }
}

// No wait here either: a wait would run the GUI's events inside this call.
void PropertyThread::refreshChangedFeatures() { startPendingWork(); }

QList<ZunPollingRecord> PropertyThread::polledFeatures() const {
  QMutexLocker lock(&pollingLock_);
  return polled_;
}

void PropertyThread::stopLoading() {
  // The loading loops of openTask test this flag before each item, so the wait lasts for the item
  // in hand and not for the whole tree. An open stopped this way registers no board events and
  // does not send signal_load_all_property.
  loading_ = false;
  wait();
}

void PropertyThread::queueChangedFeature(const QString& name) {
  QMutexLocker lock(&changedLock_);
  // One entry is enough for several changes, because the re-read fetches the value the device has
  // at that time. This only queues the name; refreshChangedFeatures starts the reading.
  if (!changedFeatures_.contains(name)) changedFeatures_ << name;
}

// The result points into entries_ and is valid only until the list is next changed, as by a scan.
// The same holds for findCamera.
ZunDeviceEntry* PropertyThread::findEntry(const QString& label) {
  for (ZunDeviceEntry& e : entries_)
    if (e.label == label) return &e;
  return nullptr;
}

ZunCameraRecord* PropertyThread::findCamera(int cameraIndex) {
  for (ZunDeviceEntry& e : entries_)
    for (ZunCameraRecord& c : e.cameras)
      if (c.index == cameraIndex) return &c;
  return nullptr;
}

void PropertyThread::slot_update_polling(int polling) {
  {
    QMutexLocker lock(&pollingLock_);
    // The number is a position in polled_, so its sender must keep its records in the same order.
    // The check drops a number that arrives after the list was emptied or became shorter.
    if (polling < 0 || polling >= polled_.size()) return;
    polled_[polling].pending = true;
  }
  // A mark made while another task runs is taken up when that task ends.
  startPendingWork();
}

void PropertyThread::slotTimerTimeOut() {
  // A tick that meets a running task is dropped and not queued, because the next one asks for the
  // same parameters again.
  if (!isRunning() && currentFrameGrabber && currentFrameGrabber->isOpen() && currentFrameGrabber->kind() == 2) {
    task_ = kCxpStatus;
    start();
  }
}

void PropertyThread::slotTimerTempTimeOut() {
  if (!isRunning() && currentFrameGrabber && currentFrameGrabber->isOpen() &&
      (currentFrameGrabber->kind() == 2 || currentFrameGrabber->kind() == 3)) {
    task_ = kTemperature;
    start();
  }
}

void PropertyThread::work() {
  const int task = task_;
  // This compares positions in the task enumeration, so the place given to a new task decides
  // whether it sets loading_ and reports its end. The status, temperature and polling tasks are
  // meant to pass unnoticed.
  const bool loads = task <= kWriteBoard || task == kChanged;
  if (loads) loading_ = true;
  switch (task) {
    case kScan: enumerateDevices(); break;
    case kOpen: openTask(); break;
    case kClose: closeTask(); break;
    case kWriteFeature:
    case kWriteBoard: applyQueuedWrites(); break;
    case kPolled: rereadPolled(); break;
    case kChanged: rereadChanged(); break;
    case kCxpStatus:
      refreshBoardParams({0x30000004, 0x30000006, 0x30000007, 0x30000008, 0x30000012, 0x30000017, 0x30000021});
      break;
    case kTemperature: refreshBoardParams({0x30000025}); break;
    default: break;
  }
  if (loads) loading_ = false;
  // A close is left out here because closeTask announces itself with signal_update_camera_status.
  if (loads && task != kClose) emit signal_thread_exit();
}

// --------------------------------------------------------------------------
// Scan.

void PropertyThread::enumerateDevices() {
  // The first successful call only initializes the library and sends no camera list; the next scan
  // does the listing. After a failure the flag stays false, so the following scan tries the
  // initialization again.
  if (!g_libraryInitialized) {
    const ZUN_STATUS s = ZunManInitialize();
    if (s != 0) {
      showStatus(s, QString());
      return;
    }
    g_libraryInitialized = true;
    return;
  }
  // The stored indexes of the open entry and camera refer to the old list, so the device is closed
  // and the indexes are reset before the list is emptied.
  closeTask();
  entries_.clear();

  QList<int> cl, cxp, kwb, sfp;
  unsigned count = 0;
  if (BoardLibrary::GetBoardCount(2, &count) == 1) {
    for (unsigned i = 0; i < count; ++i) {
      char name[256];
      // The size is passed by pointer, so it is set to the full buffer again for each board. A
      // board whose name cannot be read is passed over, but the others keep their numbers because
      // i is stored.
      unsigned size = sizeof name;
      if (BoardLibrary::GetBoardName(2, i, name, &size) != 1) continue;
      const QString n = QString::fromLatin1(name);
      // The first match decides, so a name containing both "CXP" and "CL" goes to the CoaXPress
      // list. A name that matches nothing gives no entry.
      if (n.contains(QLatin1String("CXP")) || n.contains(QLatin1String("CoaXPress")))
        cxp << int(i);
      else if (n.contains(QLatin1String("SFP")))
        sfp << int(i);
      else if (n.contains(QLatin1String("Camera Link")) || n.contains(QLatin1String("CameraLink")) ||
               n.contains(QLatin1String("CL")))
        cl << int(i);
      else if (n.contains(QLatin1String("GigEVision")))
        kwb << int(i);
    }
  }
  // This entry has to stay first during the scan: a camera whose Camera Link query fails is filed
  // under entries_.first(), and the last step removes the entry if it got no camera.
  entries_.append({-1, 1, QStringLiteral("CameraLink - COM"), {}});
  auto addBoards = [&](const QList<int>& boards, int kind, const char* label) {
    // A kind without boards still gets a row. Its index of -1 keeps openTask from opening a board
    // for it.
    if (boards.isEmpty()) entries_.append({-1, kind, QString::fromLatin1(label), {}});
    for (int i : boards) entries_.append({i, kind, QStringLiteral("%1 #%2").arg(QLatin1String(label)).arg(i), {}});
  };
  addBoards(cl, 1, "CameraLink - Board");
  addBoards(cxp, 2, "CoaXPress - Board");
  addBoards(kwb, 3, "GigEVision - Board");
  // These share kind 2 with the CoaXPress boards, so a camera finds its entry among both by the
  // board number alone.
  addBoards(sfp, 2, "SFP - Board");

  uint32_t devices = 0;
  const ZUN_STATUS countStatus = ZunManGetDeviceCount(&devices);
  bool anyPcie = false, anyU3v = false, anyGige = false;
  int pcieEntries = 0, u3vEntries = 0;
  if (countStatus != 0) {
    showStatus(countStatus, QString());
  } else {
    const QString countMessage = LanguageType != 0 ? QStringLiteral("Get Device Count is %1").arg(devices)
                                                   : QString::fromUtf8("连接设备个数为: %1").arg(devices);
    for (uint32_t i = 0; i < devices; ++i) {
      ZunCameraRecord c;
      c.index = static_cast<int32_t>(i);
      ZUN_STATUS s = ZunManGetDeviceInfo(i, &c.info);
      const QString interface = QString::fromLatin1(c.info.interfaceType);
      ZunDeviceEntry* target = nullptr;
      auto byKindAndIndex = [&](int kind, int index) -> ZunDeviceEntry* {
        for (ZunDeviceEntry& e : entries_)
          if (e.kind == kind && e.index == index) return &e;
        return nullptr;
      };
      auto byLabelPart = [&](const QString& part, int kind) -> ZunDeviceEntry* {
        for (ZunDeviceEntry& e : entries_)
          if (e.kind == kind && !part.isEmpty() && e.label.contains(part)) return &e;
        return nullptr;
      };
      if (interface == QLatin1String("GigEVision")) {
        s = ZunManGetGigEDeviceInfo(i, &c.gige);
        c.kind = 7;
        anyGige = true;
        const QString adapter = QString::fromLatin1(c.gige.netInterface);
        // Cameras on one network adapter share an entry, found by the adapter's name in its label.
        // An empty name matches nothing, so such a camera gets an entry of its own.
        target = byLabelPart(adapter, 7);
        if (!target) {
          entries_.append({-1, 7, QStringLiteral("GigEVision - %1").arg(adapter), {}});
          // The pointer is taken after the append, since growing the list can move its elements.
          target = &entries_.last();
        }
      } else if (interface == QLatin1String("USB3Vision") || interface == QLatin1String("PCIe")) {
        const bool usb = interface == QLatin1String("USB3Vision");
        if (usb) s = ZunManGetU3VDeviceInfo(i, &c.u3v);
        c.kind = usb ? 6 : 5;
        (usb ? anyU3v : anyPcie) = true;
        target = byLabelPart(QString::fromLatin1(c.info.deviceId), c.kind);
        if (!target) {
          const QString label =
              usb ? QStringLiteral("USBVision(%1.0) - #%2").arg(c.u3v.usbVersion == 1 ? 1 : c.u3v.usbVersion == 2 ? 2 : 3)
                        .arg(u3vEntries++)
                  : QStringLiteral("PCIe - #%1").arg(pcieEntries++);
          entries_.append({-1, c.kind, label, {}});
          target = &entries_.last();
        }
      } else if (interface == QLatin1String("CoaXPress")) {
        s = ZunManGetCXPDeviceInfo(i, &c.cxp);
        c.kind = 2;
        target = byKindAndIndex(2, static_cast<int>(c.cxp.words[0]));
      } else if (interface == QLatin1String("GigEVisionBoard")) {
        s = ZunManGetKWBDeviceInfo(i, &c.kwb);
        c.kind = 3;
        target = byKindAndIndex(3, static_cast<int>(c.kwb.words[0]));
      } else {
        // Any other interface text is treated as Camera Link.
        s = ZunManGetCLDeviceInfo(i, &c.cl);
        c.kind = 1;
        if (s != 0) {
          target = &entries_.first();
        } else if (c.cl.connection == 1) {
          c.kind = 4;
          target = byKindAndIndex(4, c.cl.boardIndex);
        } else {
          target = byKindAndIndex(1, c.cl.boardIndex);
        }
      }
      // A camera for which no entry was found is left out of the list, but a failed query is
      // reported in either case.
      if (target) target->cameras.append(c);
      if (s != 0) showStatus(s, QString());
    }
    emit signal_command_status(countMessage, 0);
  }
  // Inserts before the first entry of one of the given kinds, or at the end if there is none.
  auto insertBefore = [&](ZunDeviceEntry entry, std::initializer_list<int> kinds) {
    for (int i = 0; i < entries_.size(); ++i)
      for (int k : kinds)
        if (entries_[i].kind == k) {
          entries_.insert(i, entry);
          return;
        }
    entries_.append(entry);
  };
  // The empty rows keep the order PCIe, USB, GigE. If only a GigE entry exists, the PCIe row goes
  // before it, and the USB row then goes between the two because it looks for kind 7 alone.
  if (!anyPcie) insertBefore({-1, 5, QStringLiteral("PCIe"), {}}, {6, 7});
  if (!anyU3v) insertBefore({-1, 6, QStringLiteral("USBVision"), {}}, {7});
  if (!anyGige) entries_.append({-1, 7, QStringLiteral("GigEVision"), {}});
  if (entries_.first().cameras.isEmpty()) entries_.removeFirst();
  emit signal_detect_cameralist();
}

// --------------------------------------------------------------------------
// Open and close.

// The library's list still holds a forced camera's old address: a fresh
// listing finds it at the new one, by its MAC; -1 when it is not found.
int PropertyThread::rescanForMac(const QByteArray& mac) {
  uint32_t count = 0;
  if (ZunManGetDeviceCount(&count) != 0) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    ZUN_GIGE_DEVICE_INFO gige{};
    // A camera that does not answer the GigE query, such as one with another interface, is simply
    // passed over.
    if (ZunManGetGigEDeviceInfo(i, &gige) == 0 && mac == gige.mac) return static_cast<int>(i);
  }
  return -1;
}

void PropertyThread::openTask() {
  // The camera is opened first, then the board, and the camera's features are read last. A camera
  // that fails to open does not keep the board from being opened.
  ZunCameraRecord* camera = openCamera_ ? findCamera(cameraIndex_) : nullptr;
  // The panel keeps its rows by the index of the last scan (g_openCameraIndex);
  // the library is asked by the index it has now.
  int libraryIndex = cameraIndex_;
  if (openCamera_ && !movedMac_.isEmpty()) {
    const int found = rescanForMac(movedMac_);
    if (found >= 0) libraryIndex = found;  // else the open fails with the library's reason
    movedMac_.clear();
  }
  if (openCamera_) {
    // The old names belong to the previous camera and must not be read through the new handle. An
    // open of the board alone leaves the list as it is.
    QMutexLocker lock(&pollingLock_);
    polled_.clear();
  }
  bool cxpInfoReported = false;
  if (openCamera_) {
    cxpLinkCount_ = -1;
    if (cameraIndex_ >= 0) {
      ZunManSetPrm(ZUN_MAN_CXP12, bSupportCoaXPress12 ? 1 : 0);
      ZunManSetPrm(ZUN_MAN_CXP_COMM_TAG, bSupportCoaXPressCommTag ? 1 : 0);
      ZunManSetPrm(ZUN_MAN_CXP_CONTROL_PACKET, nCoaxPressControlPacketMaxSize);
      ZunManSetPrm(ZUN_MAN_CXP_STREAM_PACKET, nCoaxPressStreamPacketMaxSize);
      const ZUN_STATUS s = ZunDevOpen(static_cast<uint32_t>(libraryIndex), 4, &g_deviceHandle);
      if (s != 0) {
        g_openCameraIndex = -1;
        g_openCameraName.clear();
        showStatus(s, QString());
      } else {
        ZUN_CXP_DEVICE_INFO cxp{};
        const ZUN_STATUS c = ZunManGetCXPDeviceInfo(static_cast<uint32_t>(libraryIndex), &cxp);
        // Cameras of other interfaces are expected to fail this query, so the failure is reported
        // only with a board of kind 2. On success the link count is words[1] + 1, so 3 means four
        // links; otherwise it stays -1.
        if (c != 0 && currentFrameGrabber && currentFrameGrabber->kind() == 2) {
          emit signal_command_status(text("Get CXP device info failure", "获取CXP设备信息是失败"), 2);
          showStatus(c, QString());
          cxpInfoReported = true;
        } else if (c == 0) {
          cxpLinkCount_ = static_cast<int32_t>(cxp.words[1]) + 1;
        }
        g_openCameraIndex = cameraIndex_;
        g_openCameraName = camera ? QString::fromLatin1(camera->info.name) : QString();
        g_deviceOpen = true;
        uint32_t streams = 0;
        ZunDevGetStreamCount(g_deviceHandle, &streams);
        g_boardLoaded = static_cast<int32_t>(streams);
        const bool gige = g_openDeviceKind == 7 || g_openDeviceKind == 3;
        ZunDevSetPrm(g_deviceHandle, ZUN_DEV_HEARTBEAT_TIMEOUT, gige ? gvHeartbeatTimeOut : clHeartbeatTimeOut);
        whiteBalanceEditable = false;
        // Only for this model do the feature records get a pointer to whiteBalanceEditable; for
        // the others they get null.
        whiteBalanceModel = g_openCameraName.contains(QLatin1String("wz818cxp"));
      }
    }
  }
  if (openBoard_ && currentFrameGrabber) {
    // The grabber object may be the one of the previous open, since openDevice keeps it for the
    // same kind, so it is closed before it is opened again.
    currentFrameGrabber->close();
    const ZunDeviceEntry* entry = entryIndex_ >= 0 && entryIndex_ < entries_.size() ? &entries_[entryIndex_] : nullptr;
    if (entry && entry->index >= 0) {
      VORN_OPEN_INFO info{};
      const int kind = currentFrameGrabber->kind();
      // The camera's record names its board and link: without it the board
      // is not opened (a zeroed record would select board 0, link 0).
      ZUN_STATUS record = 0;
      // The library writes its device record straight into the structure that open() takes, so
      // VORN_OPEN_INFO must have room for either record and the same word layout. Without a camera
      // only word 0, the board number, is filled in.
      if (cameraIndex_ >= 0 && kind == 2)
        record = ZunManGetCXPDeviceInfo(static_cast<uint32_t>(libraryIndex), reinterpret_cast<ZUN_CXP_DEVICE_INFO*>(&info));
      else if (cameraIndex_ >= 0 && kind == 3)
        record = ZunManGetKWBDeviceInfo(static_cast<uint32_t>(libraryIndex), reinterpret_cast<ZUN_KWB_DEVICE_INFO*>(&info));
      else
        info.words[0] = static_cast<uint32_t>(entry->index);
      if (record == 0) currentFrameGrabber->open(entry->index, &info);
      if (record != 0) {
        // For kind 2 the camera part above may already have reported this failure; the flag keeps
        // the same messages from appearing twice.
        if (kind == 2 && !cxpInfoReported)
          emit signal_command_status(text("Get CXP device info failure", "获取CXP设备信息是失败"), 2);
        if (kind == 3 || !cxpInfoReported) showStatus(record, QString());
      } else if (!currentFrameGrabber->isOpen()) {
        showBoardError();
      } else {
        if (kind == 2) cxpLinkCount_ = static_cast<int32_t>(info.words[1]) + 1;
        g_openEntryIndex = entryIndex_;
        for (int i = 0; i < currentFrameGrabber->paramCount() && loading_; ++i) {
          ZunFeatureStruct r;
          boardParamToFeature(currentFrameGrabber->paramAt(i), r);
          QVariant v;
          setFeatureStructVariant(v, r);
          emit signal_load_boardProperty(v);
        }
        if (loading_) emit signal_load_all_boardProperty();
      }
    }
  }
  if (openCamera_ && g_deviceOpen) {
    uint32_t count = 0;
    QList<ZunPollingRecord> polled;
    ZunDevGetFeatureCount(g_deviceHandle, &count);
    for (uint32_t i = 0; i < count && loading_; ++i) {
      // All library texts go through this one buffer, so each is copied into a QString before the
      // next call overwrites it. A feature whose name, display name or category cannot be read is
      // left out of both the tree and the polling list.
      if (ZunDevGetFeatureName(g_deviceHandle, i, buffer_.reset(), &buffer_.size) != 0) continue;
      const QString name = QString::fromLatin1(buffer_.text);
      FeatureHandle f(g_deviceHandle, name.toLatin1());
      if (f.status != 0) continue;
      if (ZunFeatureGetDisplayName(f.handle, buffer_.reset(), &buffer_.size) != 0) continue;
      const QString display = QString::fromLatin1(buffer_.text);
      if (ZunFeatureGetCategory(f.handle, buffer_.reset(), &buffer_.size) != 0) continue;
      const QString category = QString::fromLatin1(buffer_.text);
      int32_t kind = 0;
      if (ZunFeatureGetType(f.handle, &kind) == 0 && kind >= 1 && kind <= 9) {
        ZunFeatureStruct r;
        buildFeatureRecord(f.handle, kind, name, display, category, buffer_, r, whiteBalanceModel ? &whiteBalanceEditable : nullptr);
        emitRecord(r, true);
      }
      int64_t polling = 0;
      // The limits make the interval fit the record's 32-bit field; zero and negative times mean
      // that the feature is not polled.
      if (ZunFeatureGetPollingTime(f.handle, &polling) == 0 && polling >= 1 && polling <= 2147483646)
        polled.append({false, 0, static_cast<int32_t>(polling), name, display, category});
    }
    {
      // The list is built locally and handed over in one step, so other threads do not see it half
      // filled and do not wait during the library calls.
      QMutexLocker lock(&pollingLock_);
      polled_ = polled;
    }
    // A close or rescan stopped the load: the device is closed next, and
    // neither its events nor its tree are completed.
    if (!loading_) return;
    uint32_t events = 0;
    QStringList available;
    ZunDevGetEventCount(g_deviceHandle, &events);
    for (uint32_t i = 0; i < events; ++i) {
      if (ZunDevGetEventName(g_deviceHandle, i, buffer_.reset(), &buffer_.size) != 0) continue;
      uint8_t ok = 0;
      if (ZunDevIsEventAvailable(g_deviceHandle, buffer_.text, &ok) == 0 && ok) available << QString::fromLatin1(buffer_.text);
    }
    emit signal_devRegesiter_List(available);
    emit signal_load_all_devProperty();
  }
  if (!loading_) return;
  // Registration comes last, when the board records have been sent, so the callbacks start on a
  // loaded board.
  registerBoardEvents(true);
  emit signal_load_all_property();
}

void PropertyThread::closeTask() {
  // This has to come before the board is closed, because registerBoardEvents does nothing for a
  // board that is not open. With nothing open the whole task still runs through and resets the
  // indexes, as a scan needs.
  registerBoardEvents(false);
  if (currentFrameGrabber) currentFrameGrabber->close();
  g_openEntryIndex = entryIndex_ = -1;
  if (g_deviceOpen) ZunDevClose(g_deviceHandle);
  g_deviceHandle = nullptr;
  g_deviceOpen = false;
  g_openCameraIndex = cameraIndex_ = -1;
  g_openCameraName.clear();
  g_boardLoaded = 0;
  {
    QMutexLocker lock(&pollingLock_);
    polled_.clear();
  }
  emit signal_update_camera_status();
}

void PropertyThread::registerBoardEvents(bool on) {
  ZunFrameGrabber* m = currentFrameGrabber;
  if (on) {
    registeredBoardKind_ = 0;
    if (!m || !m->isOpen()) return;
    if (m->kind() == 2) {
      // Counting starts again with each open, so the first error of a channel differs from the
      // stored 0 and is reported.
      crcCounts_.fill(0);
      lostCounts_.fill(0);
      errorCounts_.fill(0);
      BoardLibrary::RegisterCallback(m->handle(), 8u, &PropertyThread::onBoardOverCurrent, this);
      BoardLibrary::RegisterCallback(m->handle(), 9u, &PropertyThread::onBoardCrcError, this);
      BoardLibrary::RegisterCallback(m->handle(), 10u, &PropertyThread::onBoardTransferError, this);
    } else if (m->kind() == 3) {
      BoardLibrary::RegisterCallback(m->handle(), 14u, &PropertyThread::onBoardCrcError, this);
    }
    registeredBoardKind_ = m->kind();
    return;
  }
  if (!m || !m->isOpen()) return;
  // The kind noted at registration decides which events are removed, so they match the ones that
  // were added; 0 means there are none.
  if (registeredBoardKind_ == 2)
    for (unsigned e : {8u, 9u, 10u}) BoardLibrary::UnRegisterCallback(m->handle(), e);
  else if (registeredBoardKind_ == 3)
    BoardLibrary::UnRegisterCallback(m->handle(), 14u);
  registeredBoardKind_ = 0;
}

// --------------------------------------------------------------------------
// Writes and re-reads.

void PropertyThread::emitRecord(const ZunFeatureStruct& record, bool load) {
  QVariant v;
  setFeatureStructVariant(v, record);
  if (load)
    emit signal_load_devProperty(v);
  else
    emit signal_update_devProperty(v);
}

void PropertyThread::updateFeature(ZUN_FEATURE f, const QString& name, const QString& displayName,
                                   const QString& category) {
  int32_t kind = 0;
  // A type outside 1 to 9 cannot be put into a record, so the feature is skipped without a
  // message.
  if (ZunFeatureGetType(f, &kind) != 0 || kind < 1 || kind > 9) return;
  ZunFeatureStruct r;
  buildFeatureRecord(f, kind, name, displayName, category, buffer_, r, whiteBalanceModel ? &whiteBalanceEditable : nullptr);
  emitRecord(r, false);
}

// A successful write sends only the result signal, not a new record of the feature. A refused one
// also sends the feature's present record, so the edited text does not stay in the tree.
void PropertyThread::writeFeatureTask() {
  const QByteArray name = edited_.name.toLatin1();
  ZUN_STATUS status;
  {
    FeatureHandle f(g_deviceHandle, name);
    status = f.status;
    if (f.status == 0) {
      status = setFeatureValue(f.handle, name, edited_.value);
      if (status != 0) {
        // The editor shows what the device holds again.
        QString display = edited_.name, category;
        if (ZunFeatureGetDisplayName(f.handle, buffer_.reset(), &buffer_.size) == 0) display = QString::fromLatin1(buffer_.text);
        if (ZunFeatureGetCategory(f.handle, buffer_.reset(), &buffer_.size) == 0) category = QString::fromLatin1(buffer_.text);
        updateFeature(f.handle, edited_.name, display, category);
        // The refused value has changed nothing in the image, so the switch waiting for it is
        // called off.
        if (isImageFeature(edited_.name)) g_imageSwitchPending = false;
      }
    }
  }
  emit signal_set_devProperty(status == 0, edited_.name);
  // Features a selector selects change with it.
  {
    FeatureHandle selector(g_deviceHandle, name);
    uint8_t isSelector = 0;
    // This part does not depend on the result of the write above. The selected features are sent
    // with the selector's own category, which is read once for all of them.
    if (selector.status == 0 && ZunFeatureIsSelector(selector.handle, &isSelector) == 0 && isSelector) {
      QString category;
      if (ZunFeatureGetCategory(selector.handle, buffer_.reset(), &buffer_.size) == 0) category = QString::fromLatin1(buffer_.text);
      uint32_t count = 0;
      QStringList selected;
      ZunFeatureGetSelectedFeatureCounts(selector.handle, &count);
      for (uint32_t i = 0; i < count; ++i)
        if (ZunFeatureGetSelectedFeatureName(selector.handle, i, buffer_.reset(), &buffer_.size) == 0)
          selected << QString::fromLatin1(buffer_.text);
      for (const QString& s : selected) {
        FeatureHandle f(g_deviceHandle, s.toLatin1());
        if (f.status != 0 || ZunFeatureGetDisplayName(f.handle, buffer_.reset(), &buffer_.size) != 0) continue;
        updateFeature(f.handle, s, QString::fromLatin1(buffer_.text), category);
      }
    }
  }
  if (status != 0) showStatus(status, text("Feature Name: ", "特征名: ") + edited_.name + QStringLiteral(" - "));
}

void PropertyThread::writeBoardTask() {
  ZunFrameGrabber* m = currentFrameGrabber;
  const QByteArray name = edited_.name.toLatin1();
  bool ok = false;
  // Without a board the value -1 leads to the default case; the write then counts as failed but is
  // still answered, which keeps the count of unanswered writes right.
  switch (m ? edited_.kind : -1) {
    case kEditorCheckBox: ok = m->setParamBool(name.constData(), edited_.value.toBool()); break;
    case kEditorComboBox:
    case kEditorComboBoxButton:
      ok = m->setParamByItemText(name.constData(), edited_.value.toString().toUtf8().constData());
      break;
    case kEditorSpinBox: ok = m->setParamValue(name.constData(), edited_.value.toInt()); break;
    // A button has no value of its own, so pressing it writes 1 whatever the edited value holds.
    case kEditorPushButton: ok = m->setParamValue(name.constData(), 1); break;
    default: break;  // other editors have no board setter
  }
  if (m && !ok) showBoardError();
  // The model is left alone from here on; every write is answered, so the
  // panel can tell its last one.
  boardWrites_.fetch_sub(1, std::memory_order_release);
  emit signal_set_boardProperty(ok, edited_.name);
  emit signal_board_write_answered();
}

void PropertyThread::rereadPolled() {
  QList<ZunPollingRecord> due;
  {
    QMutexLocker lock(&pollingLock_);
    // The marks are cleared under the lock and the camera is read without it, so
    // slot_update_polling need not wait for the device. A mark set during the reading remains and
    // causes another run.
    for (ZunPollingRecord& p : polled_)
      if (p.pending) {
        p.pending = false;
        due << p;
      }
  }
  for (const ZunPollingRecord& p : due) {
    FeatureHandle f(g_deviceHandle, p.name.toLatin1());
    if (f.status == 0) updateFeature(f.handle, p.name, p.displayName, p.category);
  }
}

void PropertyThread::rereadChanged() {
  if (!g_deviceOpen) {
    // Nothing to read them from; left queued, they would start this task again.
    QMutexLocker lock(&changedLock_);
    changedFeatures_.clear();
    return;
  }
  for (;;) {
    QString name;
    {
      QMutexLocker lock(&changedLock_);
      if (changedFeatures_.isEmpty()) break;
      // The name is removed before the reading, so a change that arrives meanwhile is queued anew.
      // A feature that cannot be read is dropped and not tried again.
      name = changedFeatures_.takeFirst();
    }
    FeatureHandle f(g_deviceHandle, name.toLatin1());
    if (f.status != 0 || ZunFeatureGetDisplayName(f.handle, buffer_.reset(), &buffer_.size) != 0) continue;
    const QString display = QString::fromLatin1(buffer_.text);
    if (ZunFeatureGetCategory(f.handle, buffer_.reset(), &buffer_.size) != 0) continue;
    updateFeature(f.handle, name, display, QString::fromLatin1(buffer_.text));
  }
}

void PropertyThread::refreshBoardParams(std::initializer_list<uint32_t> ids) {
  ZunFrameGrabber* m = currentFrameGrabber;
  if (!m || !m->isOpen()) return;
  for (uint32_t id : ids) {
    ZunBoardParam* p = m->findParamById(static_cast<int>(id));
    // An id the board does not have is passed over, so one list can serve boards with different
    // parameters.
    if (!p) continue;
    ZunFeatureStruct r;
    boardParamToFeature(p, r);
    QVariant v;
    setFeatureStructVariant(v, r);
    emit signal_update_boardProperty(v);
  }
}

// --------------------------------------------------------------------------
// Status texts and board events.

void PropertyThread::showStatus(ZUN_STATUS status, const QString& prefix) {
  const QString t = cameraStatusText(status);
  // A status without a text shows nothing, and its prefix is dropped as well.
  if (t.isEmpty()) return;
  emit signal_command_status(prefix + t, 2);
}

void PropertyThread::showBoardError() {
  VORN_LAST_ERROR e{-1, 0, 1};
  BoardLibrary::GetLastError(&e, 1);
  // A status of 1 is the value successful board calls return here, so there is no error to show.
  if (e.status == 1 || !currentFrameGrabber) return;
  emit signal_command_status(text("Grabcore Module Error Code: ", "采集卡模块错误代码: ") +
                                 QString::fromUtf8(currentFrameGrabber->errorText(static_cast<unsigned>(e.status))),
                             2);
}

void PropertyThread::onBoardOverCurrent(void* context) {
  // The context is the object given at registration, so it has to outlive the registration.
  auto* self = static_cast<PropertyThread*>(context);
  emit self->signal_command_status(self->text("CXP over current event happen", "CXP过电流保护事件发生"), 2);
}

void PropertyThread::onBoardCrcError(void* context) {
  auto* self = static_cast<PropertyThread*>(context);
  ZunFrameGrabber* m = currentFrameGrabber;
  if (!m) return;
  int total = 0;
  if (BoardLibrary::GetInfo(m->handle(), 0x30000010u, &total) != 1) {
    emit self->signal_command_status(self->text("CRC check error", "CRC检测错误"), 1);
  } else {
    // The count arrays hold eight elements, so the number of channels must not grow beyond that.
    const int channels = m->hasCrcError() ? 8 : 4;
    std::array<int, 8> counts{};
    bool changed = false;
    for (int c = 0; c < channels; ++c) {
      // The channel is selected first, and the read that follows refers to it; the two calls must
      // stay together in this order.
      BoardLibrary::SetInfo(m->handle(), 0x3000002Bu, c);
      BoardLibrary::GetInfo(m->handle(), 0x30000033u, &counts[c]);
      if (counts[c] > 0 && counts[c] != self->crcCounts_[c]) changed = true;
    }
    // If no channel has a new count, the total is reported as a milder message in place of the
    // channel texts.
    if (!changed) {
      emit self->signal_command_status(
          (LanguageType != 0 ? QStringLiteral("CRC check error, count = %1") : QString::fromUtf8("CRC检测错误, 个数为%1"))
              .arg(total),
          1);
    } else {
      for (int c = 0; c < channels; ++c) {
        // Only channels with a new count above zero are named: with 2, 0, 0, 0 stored and 2, 3, 0,
        // 0 read, channel B alone is reported with 3 errors.
        const bool report = counts[c] > 0 && counts[c] != self->crcCounts_[c];
        self->crcCounts_[c] = counts[c];
        if (!report) continue;
        const QChar letter(QLatin1Char(char('A' + c)));
        emit self->signal_command_status(
            (LanguageType != 0 ? QStringLiteral("CRC check error:stream channel %1 , error count = %2")
                               : QString::fromUtf8("CRC检测错误:流通道为%1,错误个数为%2"))
                .arg(letter)
                .arg(counts[c]),
            2);
      }
    }
  }
  // This applies to each event that gets this far, even if the counts could not be read or have
  // not changed.
  if (bCrcHappenStopStream && g_grabbing)
    emit self->signal_crc_check_happen();
}

void PropertyThread::onBoardTransferError(void* context) {
  auto* self = static_cast<PropertyThread*>(context);
  ZunFrameGrabber* m = currentFrameGrabber;
  if (!m) return;
  const int channels = m->hasCrcError() ? 8 : 4;
  for (int c = 0; c < channels; ++c) {
    int lost = 0, errors = 0;
    BoardLibrary::SetInfo(m->handle(), 0x3000002Bu, c);
    BoardLibrary::GetInfo(m->handle(), 0x3000002Cu, &lost);
    BoardLibrary::GetInfo(m->handle(), 0x3000002Du, &errors);
    // A channel is skipped if both counts equal the last reported ones or neither is above zero.
    // With 4 lost and 0 errors stored, reading 4 and 1 gives a message, while 4 and 0 does not.
    if ((lost == self->lostCounts_[c] && errors == self->errorCounts_[c]) || (lost <= 0 && errors <= 0)) continue;
    self->lostCounts_[c] = lost;
    self->errorCounts_[c] = errors;
    emit self->signal_command_status(
        (LanguageType != 0 ? QStringLiteral("Transfer error happen:stream channel %1, lost count = %2, error count = %3")
                           : QString::fromUtf8("传输错误发生:流通道为%1,丢失个数为%2, 错误个数为%3"))
            .arg(QChar(QLatin1Char(char('A' + c))))
            .arg(lost)
            .arg(errors),
        2);
  }
}
