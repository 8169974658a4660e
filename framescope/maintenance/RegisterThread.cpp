/*
 * Carries out register reads and writes, and a CRC error sweep on the board, on worker threads. A
 * start method stores its texts in members and starts the thread; run() parses them there, does
 * the access and emits the result. The texts have no lock, so each start first waits until the
 * previous run has ended. The board worker also lowers running before it waits, which is how a
 * sweep is told to stop.
 */
#include "RegisterThread.h"

#include <cstring>

#include "BoardLibrary.h"
#include "ViewerGlobals.h"
#include "ZunFrameGrabber.h"

uint64_t hexTextToUInt64(const QString& text) {
  uint64_t value = 0;
  for (const QChar c : text) {
    const int digit = c.isDigit() ? c.unicode() - '0' : (c.toLower() >= 'a' && c.toLower() <= 'f') ? c.toLower().unicode() - 'a' + 10 : -1;
    // The text must come without a prefix: in 0x10 the x ends the number at 0. Past 16 digits the
    // leading ones are shifted out.
    if (digit < 0) break;
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

// The dot picks the type: 1.0 gives 0x3F800000, while 1 gives 0x00000001 and -1 gives 0xFFFFFFFF.
// memcpy keeps the float's bit pattern, where a cast would convert its value.
uint32_t registerValueWord(const QString& text) {
  uint32_t word = 0;
  if (text.contains('.')) {
    bool ok = false;
    const float f = text.toFloat(&ok);
    const float value = ok ? f : 0.0f;
    std::memcpy(&word, &value, 4);
  } else {
    bool ok = false;
    const int32_t i = text.toInt(&ok, 10);
    word = static_cast<uint32_t>(ok ? i : 0);
  }
  return word;
}

RegisterThread::RegisterThread(QObject* parent) : QThread(parent), camera_(std::make_unique<CameraAccess>()) {}

RegisterThread::~RegisterThread() { wait(); }

void RegisterThread::startRead(const QString& address) {
  wait();
  addressText = address;
  isRead = true;
  start();
}

void RegisterThread::startWrite(const QString& address, const QString& value) {
  wait();
  addressText = address;
  valueText = value;
  isRead = false;
  start();
}

void RegisterThread::run() {
  status = 0;
  const uint64_t address = hexTextToUInt64(addressText);
  int32_t word = 0;
  if (isRead) {
    status = camera_->portRead(address, &word, 4);
  } else {
    const uint32_t value = registerValueWord(valueText);
    status = camera_->portWrite(address, &value, 4);
  }
  // After a write the word is still 0; the outcome of either access is in status.
  emit signal_read_write_status(isRead, word);
}

// --- Board ------------------------------------------------------------------------

int BoardAccess::readRegister(VORN_BOARD_HANDLE handle, unsigned address, unsigned* value) {
  return BoardLibrary::ReadRegister(handle, address, value);
}

int BoardAccess::writeRegister(VORN_BOARD_HANDLE handle, unsigned address, unsigned value) {
  return BoardLibrary::WriteRegister(handle, address, value);
}

int BoardAccess::getInfo(VORN_BOARD_HANDLE handle, unsigned id, int* value) {
  return BoardLibrary::GetInfo(handle, id, value);
}

void BoardAccess::sleepMs(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

BoardRegisterThread::BoardRegisterThread(QObject* parent) : QThread(parent), board_(std::make_unique<BoardAccess>()) {}

BoardRegisterThread::~BoardRegisterThread() { stopAndWait(); }

void BoardRegisterThread::stopAndWait() {
  // The sweep looks at running before each combination, so the wait can last as long as the one in
  // progress, with its pause of 1000 ms.
  running = false;
  waitWithEvents([this] { return !isRunning(); });
}

void BoardRegisterThread::startOperation(int op) {
  stopAndWait();
  operation = op;
  // Set before the start, so that a stop right after it is not undone.
  running = true;
  start();
}

void BoardRegisterThread::startRead(const QString& address) {
  addressText = address;
  startOperation(0);
}

void BoardRegisterThread::startWrite(const QString& address, const QString& value) {
  addressText = address;
  valueText = value;
  startOperation(1);
}

void BoardRegisterThread::startCrcVerify() { startOperation(2); }

void BoardRegisterThread::run() {
  status = 1;
  const auto address = static_cast<unsigned>(hexTextToUInt64(addressText));
  // Hexadecimal, unlike registerValueWord(): the text 10 writes 16 here but 10 through
  // RegisterThread. After a sweep the signal carries this parsed text, not a result.
  auto value = static_cast<unsigned>(hexTextToUInt64(valueText));
  const VORN_BOARD_HANDLE handle = currentFrameGrabber ? currentFrameGrabber->handle() : VORN_INVALID_HANDLE;
  if (operation == 0)
    status = board_->readRegister(handle, address, &value);
  else if (operation == 1)
    status = board_->writeRegister(handle, address, value);
  else
    runCrcSweep(handle);
  emit signal_read_write_status(operation, value);
}

void BoardRegisterThread::indirectWrite(VORN_BOARD_HANDLE handle, unsigned reg, unsigned value) {
  // The register number and the value must be in place before the last write of 1, so keep this
  // order.
  board_->writeRegister(handle, 0x100A0, reg);
  board_->writeRegister(handle, 0x100A4, value);
  board_->writeRegister(handle, 0x100AC, 1);
}

// Tries 5 pairs, 15 values of k and the odd values of m, 16 in the first pass and 29 in the
// second: 3375 combinations at 1000 ms each, over 56 minutes. running must be true beforehand, or
// it returns at once.
void BoardRegisterThread::runCrcSweep(VORN_BOARD_HANDLE handle) {
  constexpr unsigned kCrcErrors = 0x30000010;
  struct Pass {
    unsigned reg11B, lastM;
    bool mOn166;  // m goes to 0x166 (first pass) or 0x167 (second pass)
  };
  const Pass passes[] = {{0x79, 31, true}, {0x71, 57, false}};
  const unsigned pairs[5][2] = {{0xA0, 0x00}, {0xAE, 0x00}, {0xAF, 0xC0}, {0xAF, 0xF8}, {0xAF, 0xFF}};
  for (const Pass& pass : passes) {
    if (!running) return;
    for (const auto& pair : pairs) {
      if (!running) return;
      for (unsigned k = 1; k <= 15; ++k) {
        if (!running) return;
        for (unsigned m = 1; m <= pass.lastM; m += 2) {
          if (!running) return;
          const unsigned r166 = pass.mOn166 ? m : 1, r167 = pass.mOn166 ? 1 : m;
          int before = 0, after = 0;
          // The counter is not reset here, so the report is a difference: 12 before and 15 after
          // shows 3. Reading it ahead of the writes also counts errors that arise during them.
          board_->getInfo(handle, kCrcErrors, &before);
          const std::pair<unsigned, unsigned> writes[] = {
              {0x11B, pass.reg11B}, {0x11C, pair[0]}, {0x11A, pair[1]}, {0x166, r166}, {0x167, r167}, {0x160, k}};
          for (const auto& [reg, value] : writes) indirectWrite(handle, reg, value);
          board_->sleepMs(1000);
          board_->getInfo(handle, kCrcErrors, &after);
          emit signalShowInfor(QString::asprintf("0x11B: %x, 0x11C: %x, 0x11A: %x, 0x166: %x, 0x167: %x, 0x160: %x => CRC: %d.",
                                                 pass.reg11B, pair[0], pair[1], r166, r167, k, after - before));
        }
      }
    }
  }
}
