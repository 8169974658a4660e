/*
 * Runs flash commands through a mailbox behind board registers: command words are written one by
 * one, then a reply is read whose header carries an error field and a word count. Each command
 * sent here is followed by a ReadResponse, so its reply is taken before the next command goes out.
 * Whole-file transfers reset, open, set up, move pieces and close, in that order. Failures are
 * thrown as records that gain a frame in each wrapped operation they pass.
 */
#include "CXPK20MailBoxController.h"

#include <atomic>
#include <cstring>
#include <string_view>

#include <thread>

namespace zun_cxp {
namespace {
using Ex = CXPK20MailBoxController::ZunException;
std::atomic<int64_t> g_pollMs{2000};

// The zero fill supplies the terminators: 23 characters go into file and at most 259 into
// function, so the last byte of both 260-byte fields stays zero.
void SetFrame(Ex::Frame& f, uint32_t line, std::string_view function) {
  f.line = line;
  std::memset(f.file, 0, sizeof f.file);
  std::memset(f.function, 0, sizeof f.function);
  std::memcpy(f.file, "CXPK20MailBoxController", 23);
  std::memcpy(f.function, function.data(), std::min<size_t>(function.size(), 259));
}

// Starts a record at frame 0. The code tells what value means: 0 the port's result, 1 the error
// field of a reply header, 2 an unexpected reply size, 3 the bytes a reply needs, 4 a refused
// length, 5 the mailbox address whose poll ran out.
[[noreturn]] void Throw(uint32_t code, uint32_t value, uint32_t line, std::string_view function) {
  Ex e{};
  SetFrame(e.frames[0], line, function);
  e.code = code;
  e.value = value;
  e.depth = 0;
  throw e;
}

}  // namespace

// Works on its own copy of the record. depth goes on counting past the five frames that fit, so
// the innermost five are kept and outer callers are merely counted.
void CXPK20MailBoxController::Rethrow(Ex e, uint32_t line, std::string_view function) {
  ++e.depth;
  if (e.depth < 5) SetFrame(e.frames[e.depth], line, function);
  throw e;
}

// Every operation adds its own frame on the way out.
#define MAILBOX_FRAME(name, body)                                 \
  try {                                                           \
    body                                                          \
  } catch (const Ex& e) {                                         \
    Rethrow(e, __LINE__, "CXPK20MailBoxController::" name);       \
  }

void CXPK20MailBoxController::SetPollLimit(std::chrono::milliseconds limit) { g_pollMs = limit.count(); }

// Address and word must be in place before 1 goes to register 160. The first write that fails ends
// the sequence and its result becomes the error's value.
void CXPK20MailBoxController::MasterWrite32(uint32_t address, uint32_t word) {
  for (auto [reg, v] : {std::pair{148u, address}, {164u, word}, {160u, 1u}})
    if (int s = port_.Write(reg, v); s != 1) Throw(0, s, __LINE__, "CXPK20MailBoxController::MasterWrite32");
}

// The same three writes, queued in the port's batch. How the batch went is known from the Sync in
// SendMailboxDataCommand.
void CXPK20MailBoxController::MasterWrite32Async(uint32_t address, uint32_t word) {
  for (auto [reg, v] : {std::pair{148u, address}, {164u, word}, {160u, 1u}})
    if (int s = port_.WriteAsync(reg, v); s != 1)
      Throw(0, s, __LINE__, "CXPK20MailBoxController::MasterWrite32Async");
}

void CXPK20MailBoxController::MasterRead32(uint32_t address, uint32_t* word) {
  int s = port_.Write(148, address);
  if (s == 1) s = port_.Write(156, 1);
  if (s == 1) s = port_.Read(184, word);
  if (s != 1) Throw(0, s, __LINE__, "CXPK20MailBoxController::MasterRead32");
}

void CXPK20MailBoxController::ResetCommand() {
  if (int s = port_.Write(144, 1); s != 1) Throw(0, s, __LINE__, "CXPK20MailBoxController::ResetCommand");
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Polls a mailbox word until (word & mask) >= atLeast, within the poll bound.
void CXPK20MailBoxController::WaitAtLeast(uint32_t mailboxAddress, uint32_t mask, uint32_t atLeast) {
  auto start = std::chrono::steady_clock::now();
  // The word is read before the clock is checked, so even a limit of 0 allows one read. The limit
  // is loaded on every pass, so a change by SetPollLimit reaches a wait already running.
  for (;;) {
    uint32_t w = 0;
    MasterRead32(mailboxAddress, &w);
    if ((w & mask) >= atLeast) return;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(g_pollMs.load()))
      Throw(5, mailboxAddress, __LINE__, "CXPK20MailBoxController::WaitAtLeast");
    std::this_thread::yield();
  }
}

// The last word goes to address 1 and those before it to address 0: {0x203A, address, n} uses 0,
// 0, 1, while the single word of {0x0032} goes straight to address 1.
void CXPK20MailBoxController::SendMailboxCommand(std::initializer_list<uint32_t> words) {
  size_t i = 0;
  for (uint32_t w : words) {
    WaitAtLeast(2, 0xFFFFFFFF, 1);
    MasterWrite32(++i == words.size() ? 1 : 0, w);
  }
}

// Polls once for the three leading words and once for all n data words, so the data can go out as
// one batch without polls in between. n must be at least 1, because the last data word is the one
// written to address 1; QspiWrite refuses a length of 0.
void CXPK20MailBoxController::SendMailboxDataCommand(uint32_t first, uint32_t address, uint32_t n, const uint32_t* data) {
  WaitAtLeast(2, 0xFFFFFFFF, 3);
  MasterWrite32(0, first);
  MasterWrite32(0, address);
  MasterWrite32(0, n);
  WaitAtLeast(2, 0xFFFFFFFF, n);
  if (int s = port_.AsyncStart(); s != 1) Throw(0, s, __LINE__, "CXPK20MailBoxController::MasterRWAsyncStart");
  try {
    for (uint32_t i = 0; i < n; ++i) MasterWrite32Async(i + 1 == n ? 1 : 0, data[i]);
  } catch (const Ex&) {
    port_.Sync();  // the batch is closed, not left open for the board's next one
    throw;
  }
  if (int s = port_.Sync(); s != 1) Throw(0, s, __LINE__, "CXPK20MailBoxController::MasterRWSync");
}

// The header's low ten bits are the error field and bits 12 to 22 the word count: 0x2000 announces
// two words and no error. An error thrown in this body also passes the wrapper's catch, so its
// record names ReadResponse twice.
void CXPK20MailBoxController::ReadResponse(std::vector<uint32_t>& words) {
  MAILBOX_FRAME("ReadResponse", {
    WaitAtLeast(8, 1, 1);
    WaitAtLeast(6, 0xFFFFFFFF, 4);
    uint32_t header = 0;
    MasterRead32(5, &header);
    if (header & 0x3FF) Throw(1, header & 0x3FF, __LINE__, "CXPK20MailBoxController::ReadResponse");
    words.resize((header >> 12) & 0x7FF);
    for (auto& w : words) {
      WaitAtLeast(6, 0xFFFFFFFF, 4);
      MasterRead32(5, &w);
    }
  })
}

// capacity counts bytes: on entry the room in words, on return what was stored. A reply of 1024
// words needs 4096; too little room throws code 3 before a payload word is read or capacity is
// changed.
void CXPK20MailBoxController::ReadResponse(uint32_t* words, uint32_t* capacity) {
  MAILBOX_FRAME("ReadResponse", {
    WaitAtLeast(8, 1, 1);
    WaitAtLeast(6, 0xFFFFFFFF, 4);
    uint32_t header = 0;
    MasterRead32(5, &header);
    if (header & 0x3FF) Throw(1, header & 0x3FF, __LINE__, "CXPK20MailBoxController::ReadResponse");
    uint32_t n = (header >> 12) & 0x7FF;
    if (*capacity < 4 * n) Throw(3, 4 * n, __LINE__, "CXPK20MailBoxController::ReadResponse");
    for (uint32_t i = 0; i < n; ++i) {
      WaitAtLeast(6, 0xFFFFFFFF, 4);
      MasterRead32(5, &words[i]);
    }
    *capacity = 4 * n;
  })
}

void CXPK20MailBoxController::QspiOpen() {
  MAILBOX_FRAME("QspiOpen", {
    SendMailboxCommand({0x0032});
    std::vector<uint32_t> words;
    try {
      ReadResponse(words);
    } catch (const Ex& e) {
      // Leaves QspiOpen itself, since the wrapper is a macro and not a function.
      if (e.code == 1 && e.value == 129) return;  // the usual answer of an open
      throw;
    }
    if (!words.empty()) Throw(2, static_cast<uint32_t>(words.size()), __LINE__, "CXPK20MailBoxController::QspiOpen");
  })
}

void CXPK20MailBoxController::QspiSetCs() {
  MAILBOX_FRAME("QspiSetCs", {
    SendMailboxCommand({0x1034, 0});
    std::vector<uint32_t> words;
    ReadResponse(words);
    if (!words.empty()) Throw(2, static_cast<uint32_t>(words.size()), __LINE__, "CXPK20MailBoxController::QspiSetCs");
  })
}

void CXPK20MailBoxController::QspiClose() {
  MAILBOX_FRAME("QspiClose", {
    SendMailboxCommand({0x0033});
    std::vector<uint32_t> words;
    ReadResponse(words);
    if (!words.empty()) Throw(2, static_cast<uint32_t>(words.size()), __LINE__, "CXPK20MailBoxController::QspiClose");
  })
}

// The 4096 limit is the size of the local array. got goes in as the room and comes back as the
// size received, so a longer reply fails with code 3 and a shorter one with code 2; buffer is
// written after both checks.
void CXPK20MailBoxController::QspiRead(uint32_t address, uint8_t* buffer, uint32_t length) {
  MAILBOX_FRAME("QspiRead", {
    if (length % 4 || length > 4096) Throw(4, length, __LINE__, "CXPK20MailBoxController::QspiRead");
    SendMailboxCommand({0x203A, address, length / 4});
    uint32_t words[1024];
    uint32_t got = length;
    ReadResponse(words, &got);
    if (got != length) Throw(2, got, __LINE__, "CXPK20MailBoxController::QspiRead");
    std::memcpy(buffer, words, length);
  })
}

// A complete session for one sector. The reply is examined after QspiClose, so unexpected words do
// not keep the flash from being closed.
void CXPK20MailBoxController::QspiErase(uint32_t address) {
  MAILBOX_FRAME("QspiErase", {
    ResetCommand();
    QspiOpen();
    QspiSetCs();
    std::vector<uint32_t> words;
    QspiSectorErase(address, words);
    QspiClose();
    if (!words.empty()) Throw(2, static_cast<uint32_t>(words.size()), __LINE__, "CXPK20MailBoxController::QspiErase");
  })
}

// 0x4000 counts 32-bit words: 16384 times 4 bytes make the 64 KiB. No frame is added here, callers
// add their own.
void CXPK20MailBoxController::QspiSectorErase(uint32_t address, std::vector<uint32_t>& reply) {
  SendMailboxCommand({0x2038, address, 0x4000});
  ReadResponse(reply);
}

// The command's bits from 12 up count the words after it: 4096 bytes give 0x2039 + 1024 * 0x1000 =
// 0x402039, that is 1026 words with address and count included. Reply words are ignored, but an
// error in the header still throws.
void CXPK20MailBoxController::QspiWrite(uint32_t address, const uint8_t* data, uint32_t length) {
  MAILBOX_FRAME("QspiWrite", {
    if (length % 4 || length == 0 || length > 4096) Throw(4, length, __LINE__, "CXPK20MailBoxController::QspiWrite");
    uint32_t words[1024];
    std::memcpy(words, data, length);
    SendMailboxDataCommand(0x2039 + (length / 4) * 0x1000, address, length / 4, words);
    std::vector<uint32_t> response;
    ReadResponse(response);
  })
}

// Flash files move through the QSPI processor in pieces of at most 4 KiB.
template <class Piece>
static void ForEachFlashPiece(uint32_t length, Piece piece) {
  // 10000 bytes become pieces of 4096, 4096 and 1808; a length of 0 makes no call.
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = std::min<uint32_t>(length - done, 4096);
    piece(done, n);
    done += n;
  }
}

void CXPK20MailBoxController::ReadFlashFile(uint32_t address, uint8_t* buffer, uint32_t length) {
  MAILBOX_FRAME("ReadFlashFile", {
    ResetCommand();
    QspiOpen();
    QspiSetCs();
    ForEachFlashPiece(length, [&](uint32_t done, uint32_t n) { QspiRead(address + done, buffer + done, n); });
    QspiClose();
  })
}

// Erasing is a separate call. length must be a multiple of 4, or the last piece is refused with
// code 4 when the earlier ones are already written.
void CXPK20MailBoxController::WriteFlashFile(uint32_t address, const uint8_t* data, uint32_t length) {
  MAILBOX_FRAME("WriteFlashFile", {
    ResetCommand();
    QspiOpen();
    QspiSetCs();
    ForEachFlashPiece(length, [&](uint32_t done, uint32_t n) { QspiWrite(address + done, data + done, n); });
    QspiClose();
  })
}

}  // namespace zun_cxp
