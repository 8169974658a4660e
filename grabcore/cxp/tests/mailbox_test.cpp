// The board mailbox's flash commands over a scripted register port: the
// command processor's answers are scripted per command, so that statuses,
// short answers, a silent board and failing register accesses can be had.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "CXPK20MailBoxController.h"

namespace {

using zun_cxp::CXPK20MailBoxController;
using Ex = CXPK20MailBoxController::ZunException;

// The mailbox behind registers 144 (reset), 148 (address), 156 (read
// strobe), 160 (write strobe), 164 (word to write) and 184 (word read).
// Mailbox words: 0 and 1 take command words (1 the last), 2 reports free
// command space, 8 bit 0 an answer waiting, 6 the answer bytes waiting, 5
// gives the next answer word.
class ScriptedMailbox : public zun_cxp::MailboxPort {
 public:
  // Answer words (header first: status in bits 0-9, word count in 12-22)
  // for a complete command; none for a silent board.
  std::function<std::vector<uint32_t>(const std::vector<uint32_t>&)> answer;
  std::vector<std::vector<uint32_t>> commands;  // complete commands, in order
  int accesses = 0;
  int failStatus = 0;      // every access fails with this status, when not 0
  int asyncFailAfter = -1;  // the n-th queued write fails (counted from 0)
  bool batchOpen = false;

  int Read(uint32_t offset, uint32_t* value) override {
    ++accesses;
    if (failStatus) return failStatus;
    *value = offset == 184 ? latched_ : 0;
    return 1;
  }
  int Write(uint32_t offset, uint32_t value) override {
    ++accesses;
    if (failStatus) return failStatus;
    if (offset == 144) {
      pending_.clear();
      answer_.clear();
    } else if (offset == 148) {
      address_ = value;
    } else if (offset == 164) {
      word_ = value;
    } else if (offset == 160) {
      MailboxWrite(address_, word_);
    } else if (offset == 156) {
      latched_ = MailboxRead(address_);
    }
    return 1;
  }
  int WriteAsync(uint32_t offset, uint32_t value) override {
    if (!batchOpen) return 4;
    if (asyncFailAfter == 0) return 7;
    if (asyncFailAfter > 0) --asyncFailAfter;
    return Write(offset, value);
  }
  int AsyncStart() override {
    batchOpen = true;
    return 1;
  }
  int Sync() override {
    const bool open = batchOpen;
    batchOpen = false;
    return open ? 1 : 4;
  }

 private:
  void MailboxWrite(uint32_t address, uint32_t word) {
    pending_.push_back(word);
    if (address != 1) return;
    commands.push_back(pending_);
    answer_.clear();  // a new command replaces an answer not read to its end
    if (answer) {
      const auto words = answer(pending_);
      answer_.assign(words.begin(), words.end());
    }
    pending_.clear();
  }
  uint32_t MailboxRead(uint32_t address) {
    switch (address) {
      case 2: return 1024;
      case 8: return answer_.empty() ? 0 : 1;
      case 6: return static_cast<uint32_t>(4 * answer_.size());
      case 5: {
        if (answer_.empty()) return 0;
        const uint32_t w = answer_.front();
        answer_.pop_front();
        return w;
      }
      default: return 0;
    }
  }
  uint32_t address_ = 0, word_ = 0, latched_ = 0;
  std::vector<uint32_t> pending_;
  std::deque<uint32_t> answer_;
};

uint32_t Header(uint32_t status, uint32_t words) { return status | words << 12; }

// A processor that answers every command with success and no words, a read
// of n words with n words, and an open with `openStatus` and `openWords`.
std::function<std::vector<uint32_t>(const std::vector<uint32_t>&)> Processor(uint32_t openStatus = 0,
                                                                             uint32_t openWords = 0) {
  return [=](const std::vector<uint32_t>& c) {
    if (c[0] == 0x0032) {
      std::vector<uint32_t> w(1 + openWords, 0);
      w[0] = Header(openStatus, openWords);
      return w;
    }
    if (c[0] == 0x203A) {
      std::vector<uint32_t> w(1 + c[2], 0xA5A5A5A5);
      w[0] = Header(0, c[2]);
      return w;
    }
    return std::vector<uint32_t>{Header(0, 0)};
  };
}

// Runs `operation` and returns the exception it throws (code 99 when none).
Ex Failure(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Ex& e) {
    return e;
  }
  Ex none{};
  none.code = 99;
  return none;
}

TEST(CxpMailbox, OpenAnsweringStatus129WithOneWordSucceeds) {
  ScriptedMailbox port;
  port.answer = Processor(129, 1);
  CXPK20MailBoxController mailbox(port);
  EXPECT_EQ(Failure([&] { mailbox.QspiOpen(); }).code, 99u);
  port.answer = Processor(0, 1);  // success with a word: not an open's answer
  const Ex e = Failure([&] { mailbox.QspiOpen(); });
  EXPECT_EQ(e.code, 2u);
  EXPECT_EQ(e.value, 1u);
}

TEST(CxpMailbox, ReadsAndWritesOfAWrongLengthAreRefusedBeforeAnyAccess) {
  ScriptedMailbox port;
  port.answer = Processor();
  CXPK20MailBoxController mailbox(port);
  uint8_t buffer[8192] = {};
  struct Case {
    const char* what;
    std::function<void()> operation;
    uint32_t value;
  } cases[] = {
      {"read of 4100 bytes", [&] { mailbox.QspiRead(0, buffer, 4100); }, 4100},
      {"read of 6 bytes", [&] { mailbox.QspiRead(0, buffer, 6); }, 6},
      {"write of 0 bytes", [&] { mailbox.QspiWrite(0, buffer, 0); }, 0},
      {"write of 4100 bytes", [&] { mailbox.QspiWrite(0, buffer, 4100); }, 4100},
  };
  for (const auto& c : cases) {
    port.accesses = 0;
    const Ex e = Failure(c.operation);
    EXPECT_EQ(e.code, 4u) << c.what;
    EXPECT_EQ(e.value, c.value) << c.what;
    EXPECT_EQ(port.accesses, 0) << c.what;
  }
}

TEST(CxpMailbox, AFlashFileOf4100BytesIsReadAs4096And4) {
  ScriptedMailbox port;
  port.answer = Processor(129, 1);
  CXPK20MailBoxController mailbox(port);
  std::vector<uint8_t> buffer(4100);
  ASSERT_EQ(Failure([&] { mailbox.ReadFlashFile(0x1000, buffer.data(), 4100); }).code, 99u);
  std::vector<std::vector<uint32_t>> reads;
  for (const auto& c : port.commands)
    if (c[0] == 0x203A) reads.push_back(c);
  EXPECT_EQ(reads, (std::vector<std::vector<uint32_t>>{{0x203A, 0x1000, 1024}, {0x203A, 0x2000, 1}}));
  EXPECT_EQ(buffer[4099], 0xA5);
}

// A board that stops answering ends the poll with code 5; the record names
// the poll and each operation it passed on its way out.
TEST(CxpMailbox, ASilentBoardEndsAFlashReadWithCode5AndItsPath) {
  ScriptedMailbox port;  // no answers
  CXPK20MailBoxController::SetPollLimit(std::chrono::milliseconds(20));
  CXPK20MailBoxController mailbox(port);
  uint8_t buffer[16];
  const Ex e = Failure([&] { mailbox.ReadFlashFile(0, buffer, sizeof buffer); });
  CXPK20MailBoxController::SetPollLimit(std::chrono::milliseconds(2000));
  EXPECT_EQ(e.code, 5u);
  EXPECT_EQ(e.value, 8u);  // the answer-ready word
  ASSERT_EQ(e.depth, 3u);
  const char* path[] = {"CXPK20MailBoxController::WaitAtLeast", "CXPK20MailBoxController::ReadResponse",
                        "CXPK20MailBoxController::QspiOpen", "CXPK20MailBoxController::ReadFlashFile"};
  for (uint32_t i = 0; i <= e.depth; ++i) EXPECT_STREQ(e.frames[i].function, path[i]) << i;
}

TEST(CxpMailbox, AnAnswerLongerThanTheBufferIsCode3WithItsSize) {
  ScriptedMailbox port;
  // A read of 4092 bytes answered with 1024 words.
  port.answer = [](const std::vector<uint32_t>& c) {
    std::vector<uint32_t> w(c[0] == 0x203A ? 1025 : 1, 0);
    w[0] = Header(0, c[0] == 0x203A ? 1024 : 0);
    return w;
  };
  CXPK20MailBoxController mailbox(port);
  uint8_t buffer[4092];
  const Ex e = Failure([&] { mailbox.QspiRead(0, buffer, sizeof buffer); });
  EXPECT_EQ(e.code, 3u);
  EXPECT_EQ(e.value, 4096u);
}

TEST(CxpMailbox, AFailedRegisterAccessIsCode0WithItsStatus) {
  ScriptedMailbox port;
  port.failStatus = 7;
  CXPK20MailBoxController mailbox(port);
  const Ex e = Failure([&] { mailbox.ResetCommand(); });
  EXPECT_EQ(e.code, 0u);
  EXPECT_EQ(e.value, 7u);
}

// A queued data word that fails ends the command, and the register batch it
// was queued in is closed: a later batch of the board is not refused.
TEST(CxpMailbox, AFailedQueuedWriteClosesItsBatch) {
  ScriptedMailbox port;
  port.answer = Processor(129, 1);
  port.asyncFailAfter = 5;  // the second data word's first register
  CXPK20MailBoxController mailbox(port);
  uint8_t data[64] = {};
  const Ex e = Failure([&] { mailbox.QspiWrite(0, data, sizeof data); });
  EXPECT_EQ(e.code, 0u);
  EXPECT_EQ(e.value, 7u);
  EXPECT_FALSE(port.batchOpen);
}

}  // namespace
