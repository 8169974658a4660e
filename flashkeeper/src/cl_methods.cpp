// The Camera Link flash methods: the board's BAR 1 registers, every write
// followed by the 30 µs wait of BoardAccess.
#include "flash_clock.h"
#include "CXPK20MailBoxController.h"
#include "flashkeeper_app.h"
#include "update_thread.h"

namespace flashkeeper {
namespace {
enum : unsigned {
  kS1 = 28, kS0 = 148, kPhase = 200, kEraseCount = 204, kHalfSwapped = 208, kStatus = 212, kEnd = 216,
  kStart = 220, kUploadControl = 224, kUploadData = 228, kProgram = 232, kProgramState = 236, kPageCounter = 244,
  kUploadSum = 332,
};
enum : unsigned { kBusy = 0x1, kEraseDone = 0x2, kError2 = 0x4, kError3 = 0x8, kWaitChunk = 0x10, kPassError = 0xC0 };
constexpr int kBar = 1;
// Bounds of the waits that the board alone would end: a flash whose busy
// flag stays set fails the update instead of hanging the worker (and the
// window, which stays until the worker has ended).
constexpr int kBusyPolls = 600;
constexpr int kStalledCounterPolls = 40;

unsigned le16(const std::vector<uint8_t>& img, size_t k) { return img[2 * k] | unsigned(img[2 * k + 1]) << 8; }
unsigned le32(const std::vector<uint8_t>& img, size_t k) {
  return img[4 * k] | unsigned(img[4 * k + 1]) << 8 | unsigned(img[4 * k + 2]) << 16 | unsigned(img[4 * k + 3]) << 24;
}
unsigned halvesExchanged(unsigned w) { return w << 16 | w >> 16; }
// The bit order of each byte reversed, as the board's status words go into the switch page.
unsigned bitsReversedInBytes(unsigned w) {
  unsigned out = 0, n = 4;
  zun_cxp::reverseBitsInBytes(&w, &out, n);
  return out;
}
}  // namespace

void FirmwareUpdateThread::programPages16() {
  const std::vector<uint8_t>& img = *image;
  const quint64 B = eraseBlocks * 1024;
  for (int pass = 0; pass < 3; ++pass) {
    bool erased = false;
    for (int attempt = 0; attempt < 3 && !erased; ++attempt) {
      writeReg(kBar, kPhase, 0);
      writeReg(kBar, kEraseCount, static_cast<unsigned>(eraseBlocks));
      waitMilliseconds(2000);
      unsigned status = readReg(kBar, kStatus), previous = 0;
      for (;;) {
        if (status & (kError2 | kError3)) break;
        if (status & kEraseDone) {
          erased = true;
          break;
        }
        // Busy (or no bit at all): the erase counter must move between polls.
        const unsigned p = status >> 8;
        if (p == previous) break;
        previous = p;
        progress(quint64{p} * 1024, 0);
        waitMilliseconds(2000);
        status = readReg(kBar, kStatus);
      }
    }
    if (!erased) reportAccessResult(32);  // the write goes on regardless

    writeReg(kBar, kPhase, 0);
    bool passOk = true;
    for (quint64 page = 0; page < paddedSize / 256 && passOk; ++page) {
      for (size_t w = 0; w < 128; ++w) writeReg(kBar, kStatus, le16(img, page * 128 + w));
      bool done = false;
      for (int poll = 0; poll < 200 && !done && passOk; ++poll) {
        waitMilliseconds(20);
        const unsigned status = readReg(kBar, kStatus);
        if (status & kError3) passOk = false;
        else done = !(status & kBusy);
      }
      passOk = passOk && done;
      if (passOk) progress(B + page * 256, 1);
    }
    if (passOk) {
      finishUpdate();
      return;
    }
  }
  fail();
}

void FirmwareUpdateThread::programWithImageSwitch() {
  const std::vector<uint8_t>& img = *image;
  const quint64 H = (eraseBlocks / 2) * 1024, n4k = paddedSize / 4096 + 1;
  writeReg(kBar, kStart, 1);
  const unsigned s0 = readReg(kBar, kS0), s1 = readReg(kBar, kS1);
  int attempts = 0, passes = 0;
  bool ok = false;
  for (;;) {
    // Erase.
    ok = false;
    writeReg(kBar, kPhase, 0);
    writeReg(kBar, kEraseCount, static_cast<unsigned>(eraseBlocks));
    waitMilliseconds(1000);
    unsigned status = readReg(kBar, kStatus);
    if (status & kBusy) {
      for (quint64 p = 0;;) {
        status = readReg(kBar, kStatus);
        p += 10240;
        progress(p, 0);
        if (!(status & kBusy)) {
          ok = true;
          break;
        }
        waitMilliseconds(1000);
        if (p >= 614400) break;
      }
    }
    progress(H, 0);
    ++attempts;
    status = readReg(kBar, kStatus);
    if (status & kPassError) {
      if (attempts <= 3) continue;
      reportAccessResult(32);
    } else if (!ok) {
      reportAccessResult(32);
    }

    // Write, chunk by chunk.
    writeReg(kBar, kPhase, 0);
    quint64 chunks = n4k;
    for (quint64 c = 0; c < n4k; ++c) {
      for (size_t k = 0; k < 1024; ++k) {
        const unsigned w = le32(img, c * 1024 + k);
        writeReg(kBar, kHalfSwapped, halvesExchanged(w));
        writeReg(kBar, kStatus, w);
      }
      progress(H + (c + 1) * 4096, 1);
      --chunks;
      status = readReg(kBar, kStatus);
      for (int poll = 0; chunks > 0 && (status & kWaitChunk); ++poll) {
        if (poll == kBusyPolls) return fail();
        waitMilliseconds(100);
        status = readReg(kBar, kStatus);
      }
    }
    // The status read after the last chunk tells whether the flash is still busy.
    for (int poll = 0; status & kBusy; ++poll) {
      if (poll == kBusyPolls) return fail();
      waitMilliseconds(100);
      status = readReg(kBar, kStatus);
    }
    ++passes;
    ok = true;
    status = readReg(kBar, kStatus);
    if (status & kPassError) {
      if (passes <= 3) continue;
      ok = false;
    }
    break;
  }
  // The switch page: one word of the first status word, 63 of the second,
  // each with the bit order of its bytes reversed.
  writeReg(kBar, kPhase, 0xFF0000);
  waitMilliseconds(10);
  const unsigned a = bitsReversedInBytes(s0), b = bitsReversedInBytes(s1);
  writeReg(kBar, kHalfSwapped, halvesExchanged(a));
  writeReg(kBar, kStatus, a);
  for (int i = 0; i < 63; ++i) {
    writeReg(kBar, kHalfSwapped, halvesExchanged(b));
    writeReg(kBar, kStatus, b);
  }
  for (int poll = 0; poll < 4; ++poll) {
    waitMilliseconds(500);
    if (!(readReg(kBar, kStatus) & kBusy)) {
      writeReg(kBar, kEnd, 0xFF0000);
      readReg(kBar, kS0);
      readReg(kBar, kS1);
      break;
    }
  }
  if (ok) finishUpdate();
  else fail();
}

void FirmwareUpdateThread::uploadAndProgram16() { uploadAndProgram(false); }
void FirmwareUpdateThread::uploadAndProgram32() { uploadAndProgram(true); }

// Buffered upload, then the board programs the flash itself: 16-bit words
// with their complement (wide false), or 32-bit words with a sum check.
void FirmwareUpdateThread::uploadAndProgram(bool wide) {
  const std::vector<uint8_t>& img = *image;
  const quint64 H = (eraseBlocks / 2) * 1024, B = eraseBlocks * 1024;
  const quint64 n4k = paddedSize / 4096 + 1, words16 = n4k * 2048, pages = n4k * 16;
  writeReg(kBar, kPhase, 0);
  waitMilliseconds(1);
  writeReg(kBar, kUploadControl, 0);
  writeReg(kBar, kProgram, 0);
  bool ok = true;
  int zeroCount = 0;

  bool uploaded = false;
  for (int attempt = 0; attempt < 4 && !uploaded; ++attempt) {
    const uint state = attempt == 0 ? 2 : 3;
    writeReg(kBar, kUploadControl, 0);
    waitMilliseconds(2);
    writeReg(kBar, kUploadControl, 0x80000000u);
    if (wide) {
      unsigned sum = 0;
      for (quint64 k = 0; k < words16 / 2; ++k) {
        const unsigned w = le32(img, k);
        writeReg(kBar, kUploadData, w);
        sum += w;
        progress(eraseBlocks * k / words16 * 1024, state);
      }
      if (readReg(kBar, kUploadSum) != sum) continue;
    } else {
      for (quint64 k = 0; k < words16; ++k) {
        const unsigned h = le16(img, k);
        writeReg(kBar, kUploadData, (~h & 0xFFFF) << 16 | h);
        progress((eraseBlocks / 2) * k / words16 * 1024, state);
      }
    }
    waitMilliseconds(5);
    if (readReg(kBar, kUploadData) != words16 / 32) continue;
    uploaded = !(readReg(kBar, kStatus) & kError3);
  }
  if (!uploaded) return fail();

  bool programmed = false;
  int64_t started = 0;
  for (int attempt = 0; attempt < 4 && !programmed; ++attempt) {
    if (attempt == 0) started = FlashClock::instance().nowMilliseconds();
    writeReg(kBar, kPhase, 0);
    waitMilliseconds(2);
    if (attempt > 0) writeReg(kBar, kProgram, static_cast<unsigned>(pages));
    writeReg(kBar, kProgram, static_cast<unsigned>(pages) + 0x80000000u);
    progress(H, 0);
    waitMilliseconds(2000);
    unsigned status = readReg(kBar, kStatus);
    if (!(status & kBusy)) continue;
    status = readReg(kBar, kStatus);
    progress(H, 0);
    waitMilliseconds(100);
    quint64 e = 0, steps = 0;
    while (!(status & kEraseDone)) {
      e += 1024;
      status = readReg(kBar, kStatus);
      progress(H + e, 0);
      waitMilliseconds(100);
      if (++steps > eraseBlocks / 2) return fail();
    }
    if (status & kError2) continue;
    programmed = true;
  }
  if (!programmed) return fail();

  progress(B, 0);
  for (unsigned last = 0, still = 0;;) {
    const unsigned n = readReg(kBar, kPageCounter);
    progress(B + quint64{n} * 256, 1);
    if (n >= pages) break;
    if ((readReg(kBar, kProgramState) & 3) == 1) {
      if (wide || n != 0) break;
      if (++zeroCount >= 10) {
        ok = false;
        break;
      }
    }
    // A counter that no longer moves: the board stopped programming.
    still = n == last ? still + 1 : 0;
    last = n;
    if (still >= kStalledCounterPolls) return fail();
    waitMilliseconds(500);
  }
  for (int i = 0; i < 11 && readReg(kBar, kPageCounter) != pages + 1; ++i) waitMilliseconds(50);
  writeReg(kBar, kUploadControl, 0);
  writeReg(kBar, kProgram, 0);
  bool idle = false;
  for (int poll = 0; poll < 4 && !idle; ++poll) {
    idle = !(readReg(kBar, kStatus) & kBusy);
    if (!idle) waitMilliseconds(100);
  }
  if (!idle) return fail();
  writeReg(kBar, kEnd, 0xFF0000);
  readReg(kBar, kS0);
  readReg(kBar, kS1);
  if (wide) {
    finishUpdate();
  } else if (!ok) {
    emit signalEraseTimeShort(1);
  } else if (FlashClock::instance().nowMilliseconds() - started >= 10000) {
    finishUpdate();
  } else {
    emit signalEraseTimeShort(0);
  }
}

}  // namespace flashkeeper
