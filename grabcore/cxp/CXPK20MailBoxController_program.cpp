// The firmware updater's flash programming over the mailbox.
#include <algorithm>
#include <cstring>

#include "CXPK20MailBoxController.h"

namespace zun_cxp {
namespace {
using Ex = CXPK20MailBoxController::ZunException;
constexpr uint32_t kSector = 65536, kPiece = 4096;
constexpr uint64_t kEraseEnd = 307200, kWriteSpan = 1048576;

// Swaps neighbouring bits, then pairs, then nibbles, with masks that keep bits inside their byte:
// 0x01 becomes 0x02, 0x08 and finally 0x80.
uint32_t ReverseBytesBits(uint32_t w) {
  w = (w & 0x55555555u) << 1 | (w >> 1 & 0x55555555u);
  w = (w & 0x33333333u) << 2 | (w >> 2 & 0x33333333u);
  return (w & 0x0F0F0F0Fu) << 4 | (w >> 4 & 0x0F0F0F0Fu);
}

// The check is needed because calling an empty std::function throws.
void Report(const FlashObserver& o, uint64_t value, unsigned state) {
  if (o.progress) o.progress(value, state);
}
}  // namespace

// target needs one word more than length / 4 when bytes remain. A length of 10 gives two full
// words and one made of the last two bytes plus two 0xFF, and length becomes 12. The memcpy takes
// just the remaining bytes, so source is not read past its end.
void reverseBitsInBytes(const uint32_t* source, uint32_t* target, unsigned& length) {
  const unsigned words = length / 4, rest = length % 4;
  for (unsigned i = 0; i < words; ++i) target[i] = ReverseBytesBits(source[i]);
  if (rest == 0) return;
  uint32_t last = 0xFFFFFFFFu;
  std::memcpy(&last, reinterpret_cast<const uint8_t*>(source) + 4 * words, rest);
  target[words] = ReverseBytesBits(last);
  length += 4 - rest;
}

void CXPK20MailBoxController::ProgramFlash(uint32_t address, const uint32_t* data, uint32_t length,
                                           const FlashObserver& observer) {
  try {
    port_.Write(144, 1);  // restarts the command processor; its result does not matter
    if (observer.wait) observer.wait(1000);
    std::vector<uint32_t> buffer(length / 4 + 1);
    unsigned n = length;
    reverseBitsInBytes(data, buffer.data(), n);
    // Erase and write both use the grown length n, since QspiWrite refuses pieces that are no
    // multiple of 4. The erase closes its session and WriteFlashFile opens another.
    QspiErase(address, n, observer);
    WriteFlashFile(address, buffer.data(), n, observer);
  } catch (const Ex& e) {
    Rethrow(e, __LINE__, "CXPK20MailBoxController::ProgramFlash");
  }
}

void CXPK20MailBoxController::QspiErase(uint32_t address, uint32_t length, const FlashObserver& observer) {
  // Rounds up: 65537 bytes take two sectors.
  const uint32_t sectors = (length + kSector - 1) / kSector;
  QspiOpen();
  QspiSetCs();
  std::vector<uint32_t> reply;
  for (uint32_t i = 0; i < sectors; ++i) {
    reply.clear();
    QspiSectorErase(address + kSector * i, reply);
    // Reports the index of the sector just erased, so the value stays below the end until the
    // final report: with 4 sectors, i = 1 gives 75 * 1024 = 76800.
    Report(observer, static_cast<uint64_t>(static_cast<int64_t>(i * 300.0 / sectors)) * 1024, 10);
  }
  QspiClose();
  if (!reply.empty()) {
    Ex e{};
    e.code = 2;
    e.value = static_cast<uint32_t>(reply.size());
    e.depth = static_cast<uint32_t>(-1);  // a fresh record: this frame becomes its first
    Rethrow(e, __LINE__, "CXPK20MailBoxController::QspiErase");
  }
  Report(observer, kEraseEnd, 10);
}

void CXPK20MailBoxController::WriteFlashFile(uint32_t address, const uint32_t* data, uint32_t length,
                                             const FlashObserver& observer) {
  try {
    QspiOpen();
    QspiSetCs();
    // The extra block keeps the divisor above zero and the progress below its end: 8192 bytes give
    // 3 blocks, and the two reports are 307200 and 656725.
    const uint32_t blocks = length / kPiece + 1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    for (uint32_t done = 0, d = 0; done < length; ++d) {
      const uint32_t n = std::min(kPiece, length - done);
      QspiWrite(address + done, bytes + done, n);
      done += n;
      Report(observer, static_cast<uint64_t>(static_cast<int64_t>(double(kWriteSpan) / blocks * d + kEraseEnd)), 11);
    }
    QspiClose();
  } catch (const Ex& e) {
    Rethrow(e, __LINE__, "CXPK20MailBoxController::WriteFlashFile");
  }
}

}  // namespace zun_cxp
