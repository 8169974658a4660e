#include "update_thread.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <cstring>

#include "flashkeeper_app.h"
#include "CXPK20MailBoxController.h"

namespace flashkeeper {

FirmwareUpdateThread* FirmwareUpdateThread::current_ = nullptr;

namespace {
constexpr unsigned kBlock = 4096, kPage = 256;
// Word read-back registers of the boards: (bar, address register, data register).
constexpr unsigned kClReadAddress = 0x3F0, kClReadData = 0x3F4, kPcieReadAddress = 0x1F0, kPcieReadData = 0x1F4;
constexpr unsigned kUserImageBase = 0x1230100, kMailboxBase = 0x400000;

quint64 roundUp(quint64 v, quint64 unit) { return (v + unit - 1) / unit * unit; }

}  // namespace

FirmwareUpdateThread::FirmwareUpdateThread(QObject* parent) : QThread(parent) { current_ = this; }

FirmwareUpdateThread::~FirmwareUpdateThread() {
  wait();
  if (current_ == this) current_ = nullptr;
}

int FirmwareUpdateThread::reportAccessResult(int result) {
  if (result == 1) return result;
  if (result != 32 && result != 33) accessFailed_ = true;
  emit signalFinishUpdate(result);
  VORN_LAST_ERROR last;
  VornGetLastError(&last, 1);
  qDebug("last error status: 0x%x", unsigned(last.status));
  return result;
}

unsigned FirmwareUpdateThread::readReg(int bar, unsigned offset) {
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

void FirmwareUpdateThread::startUpdate(const QString& boardName, int index, const QString& modelCode,
                                       const QString& path) {
  BoardAccess& access = FlashkeeperApp::access();
  updating_ = true;
  // Every return before the thread starts ends the update.
  struct EndUnlessStarted {
    FirmwareUpdateThread* t;
    ~EndUnlessStarted() {
      if (!t->isRunning()) t->updating_ = false;
    }
  } endUnlessStarted{this};
  access.close();
  accessFailed_ = false;
  lastValue_ = ~0ull;
  lastState_ = ~0u;
  const BoardKind kind = boardKindOf(boardName);
  mode = updateModeOf(kind, modelCode);
  unsigned version = 0;
  if (kind != BoardKind::CameraLink) {
    const int opened = access.open(index);
    unsigned id = 0;
    access.read(2, 216, &id);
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
  const unsigned family = version >> 16 & 0xFF, minor = version >> 8 & 0xFF, patch = version & 0xFF;

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    emit signalMessageBoxError(tr("Failed to open firmware file!"));
    return;
  }
  FirmwareImage read = readFirmwareImage(file, mode, family);
  if (!read.refusal.isEmpty()) {
    emit signalMessageBoxError(read.refusal);
    return;
  }
  fileSize = read.fileSize;
  paddedSize = read.paddedSize;
  image = std::move(read.bytes);

  const bool oldFamily5 = family == 5 && (minor < 18 || (minor == 18 && patch < 140));
  if (kind != BoardKind::CameraLink) {
    emit signalSetProgressRange(0, 0x196000);
  } else if (family == 3 || family == 4 || family == 7 || family == 5 || family == 10) {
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
  updating_ = false;
}

// ---------------------------------------------------------------------------
// The end of an update.

FirmwareUpdateThread::Written FirmwareUpdateThread::writtenImage() const {
  Written w;
  const std::vector<uint8_t>& img = *image;
  switch (method) {
    case 0:
      w.bytes.assign(img.begin(), img.begin() + static_cast<std::ptrdiff_t>(paddedSize));
      break;
    case 5:
      // Two 0xFF bytes ahead of the image, whose first 32 bytes read 0xFF.
      w.bar = 2;
      w.flashAddress = kUserImageBase;
      w.bytes.assign(fileSize + 2, 0xFF);
      for (quint64 k = 34; k < fileSize + 2; ++k) w.bytes[k] = img[k - 2];
      break;
    case 6:
      // The mailbox writes every byte with its bit order reversed.
      w.bar = 2;
      w.flashAddress = kMailboxBase;
      {
        unsigned n = static_cast<unsigned>(fileSize);
        std::vector<uint32_t> words(n / 4 + 1);
        zun_cxp::reverseBitsInBytes(reinterpret_cast<const uint32_t*>(img.data()), words.data(), n);
        const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
        w.bytes.assign(bytes, bytes + fileSize);
      }
      break;
    default:  // the image and the 4096 zero bytes behind it
      w.bytes = img;
      break;
  }
  w.addressRegister = w.bar == 1 ? kClReadAddress : kPcieReadAddress;
  w.dataRegister = w.bar == 1 ? kClReadData : kPcieReadData;
  return w;
}

void FirmwareUpdateThread::finishVerified() {
  if (verified()) emit signalFinishUpdate(1);
}

bool FirmwareUpdateThread::verified() {
  if (accessFailed_) {
    failWith(tr("A register access of the board failed during the update."));
    return false;
  }
  const Written w = writtenImage();
  BoardAccess& access = FlashkeeperApp::access();
  if (access.write(w.bar, w.addressRegister, w.flashAddress) != 1) {
    failWith(tr("The flash of the board cannot be read back."));
    return false;
  }
  for (size_t page = 0; page < w.bytes.size(); page += kPage) {
    const size_t n = std::min<size_t>(kPage, w.bytes.size() - page);
    uint8_t got[kPage];
    for (size_t k = 0; k < n; k += 4) {
      unsigned word = 0;
      if (access.read(w.bar, w.dataRegister, &word) != 1) {
        failWith(tr("The flash of the board cannot be read back."));
        return false;
      }
      for (size_t b = 0; b < 4; ++b) got[k + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    if (std::memcmp(got, w.bytes.data() + page, n) != 0) {
      failWith(tr("Flash verification failed: the page at flash address 0x%1 does not hold the firmware file.")
                   .arg(w.flashAddress + page, 0, 16));
      return false;
    }
  }
  return true;
}

void FirmwareUpdateThread::failWith(const QString& reason) {
  emit signalMessageBoxError(reason);
  reportAccessResult(33);
}

}  // namespace flashkeeper
