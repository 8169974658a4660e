/*
 * Prepares one firmware update on the calling thread and carries it out on a worker thread.
 * startUpdate opens the board, derives the version, loads the image and stores mode, method and
 * sizes in members; run then only dispatches on method. No lock guards those members, so they must
 * be complete before start. Access failures are latched in accessFailed_ along the way, and
 * finishUpdate turns the latch into the final result.
 */
#include "update_thread.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <cstring>

#include "flashkeeper_app.h"
#include "CXPK20MailBoxController.h"

namespace flashkeeper {

// Null until a thread object exists; the one constructed last takes the place.
FirmwareUpdateThread* FirmwareUpdateThread::current_ = nullptr;

namespace {
constexpr unsigned kBlock = 4096;

// unit must not be 0. 5000 with unit 4096 gives 8192, and an exact multiple stays as it is.
quint64 roundUp(quint64 v, quint64 unit) { return (v + unit - 1) / unit * unit; }

}  // namespace

FirmwareUpdateThread::FirmwareUpdateThread(QObject* parent) : QThread(parent) { current_ = this; }

FirmwareUpdateThread::~FirmwareUpdateThread() {
  // The worker uses the members and signals, so it must have ended before they are destroyed.
  wait();
  if (current_ == this) current_ = nullptr;
}

// Result 1 passes silently; anything else emits a finish signal at once, so one update can emit
// several and the last one counts.
int FirmwareUpdateThread::reportAccessResult(int result) {
  if (result == 1) return result;
  // 32 and 33 are the methods' own reports, not failed accesses. Latching 32 would turn an update
  // that goes on after a stalled erase, ending 32 then 1, into a failure.
  if (result != 32 && result != 33) accessFailed_ = true;
  emit signalFinishUpdate(result);
  VORN_LAST_ERROR last;
  VornGetLastError(&last, 1);
  qDebug("last error status: 0x%x", unsigned(last.status));
  return result;
}

unsigned FirmwareUpdateThread::readReg(int bar, unsigned offset) {
  // Starts at 0, so a read that stores nothing returns 0.
  unsigned v = 0;
  reportAccessResult(FlashkeeperApp::access().read(bar, offset, &v));
  return v;
}

void FirmwareUpdateThread::writeReg(int bar, unsigned offset, unsigned value) {
  reportAccessResult(FlashkeeperApp::access().write(bar, offset, value));
}

// Equal progress pairs in a row carry nothing new: the methods report per
// word or page, and the window would drop the repeats anyway.
void FirmwareUpdateThread::progress(qulonglong value, uint state) {
  if (value == lastValue_ && state == lastState_) return;
  lastValue_ = value;
  lastState_ = state;
  emit signalUpdateProgress(value, state);
}

// Every check that can refuse the update comes before start, so a refused file or board leaves the
// flash unchanged.
void FirmwareUpdateThread::startUpdate(const QString& boardName, int index, const QString& modelCode,
                                       const QString& path) {
  BoardAccess& access = FlashkeeperApp::access();
  updating_ = true;
  // Every return before the thread starts ends the update.
  struct EndUnlessStarted {
    FirmwareUpdateThread* t;
    ~EndUnlessStarted() {
      // Once the thread runs, clearing the flag is run's task; if run has already ended, clearing
      // it again changes nothing.
      if (!t->isRunning()) t->updating_ = false;
    }
  } endUnlessStarted{this};
  access.close();
  accessFailed_ = false;
  // Forgets the previous update's last pair, so that an equal first pair of this one is not
  // dropped.
  lastValue_ = ~0ull;
  lastState_ = ~0u;
  const BoardKind kind = boardKindOf(boardName);
  mode = updateModeOf(kind, modelCode);
  unsigned version = 0;
  if (kind != BoardKind::CameraLink) {
    const int opened = access.open(index);
    unsigned id = 0;
    access.read(2, 216, &id);
    // The version read decides whether the board is usable; the result of open only appears in the
    // message.
    if (access.read(2, 136, &version) != 1) {
      emit signalMessageBoxError(tr("Cannot open frame grabber %1, error: 0x%2.").arg(index).arg(opened, 0, 16));
      return;
    }
    version = convertVersionWord(id, version);
  } else {
    if (access.open(index) != 1) {
      emit signalMessageBoxError(tr("Cannot open frame grabber %1, error: 0x%2.").arg(index).arg(0, 0, 16));
      return;
    }
    access.read(1, 12, &version);
  }
  // 0x0005128C splits into family 5, minor 18, patch 140.
  const unsigned family = version >> 16 & 0xFF, minor = version >> 8 & 0xFF, patch = version & 0xFF;

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    emit signalMessageBoxError(tr("Failed to open firmware file!"));
    return;
  }
  FirmwareImage read = readFirmwareImage(file, kind, mode, family);
  if (!read.refusal.isEmpty()) {
    emit signalMessageBoxError(read.refusal);
    return;
  }
  // Set only after the refusal check, so a refused file leaves the previous image and sizes in
  // place.
  fileSize = read.fileSize;
  paddedSize = read.paddedSize;
  image = std::move(read.bytes);

  const bool oldFamily5 = family == 5 && (minor < 18 || (minor == 18 && patch < 140));
  if (kind != BoardKind::CameraLink) {
    emit signalSetProgressRange(0, 0x196000);
  } else if (family == 3 || family == 4 || family == 7 || family == 5 || family == 10) {
    // Each erase block counts 1024 progress units and each image byte one: 8192 bytes on an old
    // family 5 board give 2 blocks and a maximum of 2 * 1024 + 8192 = 10240.
    eraseBlocks = (family == 10 || oldFamily5) ? roundUp(paddedSize, kBlock) / kBlock : 1200;
    emit signalSetProgressRange(0, static_cast<int>(eraseBlocks * 1024 + paddedSize));
  }
  file.close();
  emit signalStartUpdate();

  if (kind != BoardKind::CameraLink) {
    method = mode == 2 ? 6 : 5;
    if (method == 5) switchImage = minor == 15;
    emit signalMessageStatus(tr("Erasing Firmware..."));
  } else if (family == 3 || family == 4 || family == 7 || (family == 5 && !oldFamily5 && !(minor == 18 && patch <= 148))) {
    method = 2;
    emit signalMessageStatus(tr("Uploading Firmware..."));
  } else if (oldFamily5) {
    method = 0;
    emit signalMessageStatus(tr("Erasing Firmware..."));
  } else if (family == 5) {
    // What remains here is 5.18.140 to 5.18.148: older versions took method 0, newer ones method
    // 2.
    method = 1;
    emit signalMessageStatus(tr("Erasing Firmware..."));
  } else if (family == 10) {
    method = 3;
    emit signalMessageStatus(tr("Uploading Firmware..."));
  } else {
    emit signalMessageBoxError(tr("Unknown firmware version"));
    return;
  }
  start(QThread::InheritPriority);
}

void FirmwareUpdateThread::run() {
  QElapsedTimer timer;
  timer.start();
  switch (method) {
    case 0: programPages16(); break;
    case 1: programWithImageSwitch(); break;
    case 2: uploadAndProgram16(); break;
    case 3: uploadAndProgram32(); break;
    case 5: writeUserImage(); break;
    case 6: programViaMailbox(); break;
    default: break;
  }
  qDebug("update took %lld ms", static_cast<long long>(timer.elapsed()));
  // Cleared after the method returns, so its last finish signal is emitted while updating() is
  // still true.
  updating_ = false;
}

// ---------------------------------------------------------------------------

void FirmwareUpdateThread::finishUpdate() {
  // One failed access is enough for 33, even when every later access succeeded.
  if (accessFailed_) fail();
  else emit signalFinishUpdate(1);
}

}  // namespace flashkeeper
