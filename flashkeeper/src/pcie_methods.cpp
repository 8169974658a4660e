// The CoaXPress and 10-GigE Vision flash methods: the user image through the
// BAR 2 page registers, and the mailbox's QSPI commands.
#include <QDebug>
#include <QElapsedTimer>
#include <cstdio>

#include "flashkeeper_app.h"
#include "CXPK20MailBoxController.h"
#include "update_thread.h"

namespace flashkeeper {
namespace {
// Byte offsets within BAR 2, passed unchanged to BoardAccess.
enum : unsigned {
  kReset0 = 0x10018, kReset1 = 32, kUserErase = 144, kPageAddress = 148, kSwitch = 168, kPageData = 172,
  kWritePage = 176, kCurrentAddress = 180, kBusy = 188,
};
constexpr int kBar = 2;
constexpr unsigned kUserBase = 0x1230000, kFirstPage = kUserImageFirstPage;
// Progress values: the erase runs to 300 * 1024 = 307200, the page writes add up to 1048576 more,
// and kFinal equals the maximum startUpdate sets for boards that are not Camera Link.
constexpr quint64 kEraseEnd = 307200, kFinal = 0x196000;

// Builds the word byte by byte, so `at` may be unaligned, as the offsets 4 * j - 2 are. The caller
// must keep at + 3 inside the image; bytes 01 02 03 04 give 0x04030201.
unsigned le32(const std::vector<uint8_t>& img, size_t at) {
  return img[at] | unsigned(img[at + 1]) << 8 | unsigned(img[at + 2]) << 16 | unsigned(img[at + 3]) << 24;
}

// The mailbox reached through the library's exports on the board BoardAccess holds.
class ExportPort final : public zun_cxp::MailboxPort {
 public:
  // Results go straight back to the controller; unlike readReg and writeReg, nothing here emits a
  // finish signal.
  int Read(uint32_t o, uint32_t* v) override { return FlashkeeperApp::access().read(kBar, o, v); }
  int Write(uint32_t o, uint32_t v) override { return FlashkeeperApp::access().write(kBar, o, v); }
  int WriteAsync(uint32_t o, uint32_t v) override { return FlashkeeperApp::access().writeAsync(kBar, o, v); }
  int AsyncStart() override { return FlashkeeperApp::access().asyncStart(); }
  int Sync() override { return FlashkeeperApp::access().sync(); }
};
}  // namespace

// The image lies two bytes later in flash than in the file: page 0 ends with image byte 253 and
// page p starts at image byte 256 * p - 2. The first and last pages therefore have their own word
// sources, and only the middle pages are checked by address and repeated.
void FirmwareUpdateThread::writeUserImage() {
  const std::vector<uint8_t>& img = *image;
  BoardAccess& access = FlashkeeperApp::access();
  const quint64 S = fileSize;
  // The page arithmetic needs more than 254 bytes; startUpdate refuses a
  // shorter file, so this guard only keeps the reads inside the image.
  if (S <= kShortestUserImage) return fail();
  const unsigned limit = userImageLimit(mode), span = mode == 1 ? 0xCD0000 : 0x7E0000;
  // Page 0 takes the first 254 image bytes, later pages 256 each. For S = 8192 that is 33 pages,
  // the last holding 8192 - 31 * 256 - 254 = 2 bytes in one word, with tail = 2.
  const quint64 pageCount = (S - 254 + 255) / 256 + 1;
  const quint64 lastBytes = S - (pageCount - 2) * 256 - 254, lastWords = (lastBytes + 3) / 4;
  const unsigned tail = (S - 2) & 3;
  auto busyRead = [&] {
    unsigned v = 0;
    access.read(kBar, kBusy, &v);
    return v != 0;
  };
  // Reads the busy register until it reads 0: pauseMs between reads, a
  // "Busy Timeout!" line for every busy read after quietReads. Only the
  // board ends these waits.
  auto waitNotBusy = [&](int pauseMs, int quietReads, bool toStdout) {
    for (int reads = 1; busyRead(); ++reads) {
      if (reads > quietReads) {
        if (toStdout) std::printf("Busy Timeout!\n");
        else qDebug("Busy Timeout!");
      }
      if (pauseMs) waitMilliseconds(pauseMs);
    }
  };

  access.write(kBar, kReset0, 0);
  access.write(kBar, kReset1, 0);
  while (busyRead()) waitMilliseconds(1000);
  access.write(kBar, kUserErase, 1);
  unsigned a = 0;
  access.read(kBar, kCurrentAddress, &a);
  // The address the board reports falls during the erase, and dropping below kUserBase ends the
  // loop. The division yields whole steps of 0 to 300, so halfway through the span gives 150 *
  // 1024 = 153600.
  while (a >= kUserBase) {
    progress(quint64{(limit - a) * 300 / span} * 1024, 10);
    waitMilliseconds(500);
    access.read(kBar, kCurrentAddress, &a);
  }
  waitNotBusy(0, 1000, false);
  waitMilliseconds(500);
  progress(kEraseEnd, 10);

  // One page: its address (twice for the middle pages), 64 data words, the write.
  auto writePage = [&](unsigned address, int addressWrites, auto word, quint64 words) {
    access.asyncStart();
    for (int i = 0; i < addressWrites; ++i) access.writeAsync(kBar, kPageAddress, address);
    for (quint64 j = 0; j < words; ++j) access.writeAsync(kBar, kPageData, word(j));
    // Queued last, so that the address and all data words precede the write command.
    access.writeAsync(kBar, kWritePage, 1);
    access.sync();
  };
  writePage(kFirstPage, 1, [&](quint64 j) -> unsigned {
    if (j < 8) return 0xFFFFFFFFu;
    // Flash bytes 32 and 33 stay 0xFF and image bytes 0x20 and 0x21 follow them; image bytes 0 to
    // 31 are never written.
    if (j == 8) return unsigned(img[0x21]) << 24 | unsigned(img[0x20]) << 16 | 0xFFFF;
    return le32(img, 4 * j - 2);
  }, 64);
  for (quint64 p = 1; p + 1 < pageCount; ++p) {
    const quint64 address = kFirstPage + 256 * p;
    if (p % 1024 == 0) {
      // With 32769 pages (an 8 MiB file), page 1024 reports 32767 + 307200 = 339967.
      progress(static_cast<qulonglong>(1048576.0 / pageCount * p + kEraseEnd), 11);
      std::printf("Write New User Image in Progress: %2d%%...\n", static_cast<int>(100 * p / pageCount));
    }
    waitNotBusy(0, 1000, true);
    if (address > limit) return fail();
    for (;;) {
      writePage(static_cast<unsigned>(address), 2, [&](quint64 j) { return le32(img, 256 * p - 2 + 4 * j); }, 64);
      unsigned back = 0;
      access.read(kBar, kCurrentAddress, &back);
      // The page counts as written only when the board's current address equals the one sent;
      // otherwise the whole page is sent again.
      if (back == address) break;
      qDebug("PAGE WRITE ADDR WRONG!");
    }
  }
  waitNotBusy(0, 1000, true);
  const quint64 p = pageCount - 1, address = kFirstPage + 256 * p;
  if (address > limit) return fail();
  writePage(static_cast<unsigned>(address), 1, [&](quint64 j) -> unsigned {
    const size_t at = 256 * p - 2 + 4 * j;
    // Full words are copied as they are. A partial last word starts as 0xFFFFFFFF and takes only
    // the `tail` bytes left in the file, so the padding behind the file never reaches the flash.
    if (j + 1 < lastWords || tail == 0) return le32(img, at);
    unsigned w = 0xFFFFFFFFu;
    for (unsigned b = 0; b < tail; ++b) w = (w & ~(0xFFu << (8 * b))) | unsigned(img[at + b]) << (8 * b);
    return w;
  }, lastWords);
  waitNotBusy(0, 1000, true);

  // The switch must follow the last page's busy wait, so that the board changes over only after
  // the whole image is written.
  if (switchImage) {
    access.write(kBar, kSwitch, 1);
    waitNotBusy(10, 50, true);
    std::printf("Switch Succeed!\n");
  }
  progress(kFinal, 12);
  emit signalFinishUpdate(1);
}

// Hands the whole transfer to the controller, which reports back through the observer. Its
// exception is caught here because none may leave run.
void FirmwareUpdateThread::programViaMailbox() {
  ExportPort port;
  zun_cxp::CXPK20MailBoxController controller(port);
  zun_cxp::FlashObserver observer;
  observer.progress = [](uint64_t value, unsigned state) {
    if (FirmwareUpdateThread* t = current()) t->progress(value, state);
  };
  observer.wait = [](unsigned ms) { waitMilliseconds(static_cast<int>(ms)); };
  try {
    controller.ProgramFlash(kMailboxImageAddress, reinterpret_cast<const uint32_t*>(image->data()),
                            static_cast<uint32_t>(fileSize), observer);
  } catch (const zun_cxp::CXPK20MailBoxController::ZunException& e) {
    // depth is the index of the last record, so at most five records are printed.
    for (uint32_t i = 0; i <= std::min<uint32_t>(e.depth, 4); ++i)
      std::printf("%s%s%u\n", e.frames[i].file, e.frames[i].function, e.frames[i].line);
    std::printf("Error: %u %u\n", e.code, e.value);
    reportAccessResult(33);
    return;
  }
  progress(kFinal, 12);
  emit signalFinishUpdate(1);
}

}  // namespace flashkeeper
