// The board mailbox of model family 3: a command processor behind a few
// registers that opens the QSPI flash, reads, erases and writes it. Every
// failure throws ZunException with the path of operations it came through.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace zun_cxp {

class ZunBoardCXPPCIe;

class CXPK20MailBoxController {
 public:
  struct ZunException {
    struct Frame {
      uint32_t line;
      char file[260];
      char function[260];
    } frames[5];
    uint32_t code;
    uint32_t value;
    uint32_t depth;
  };

  explicit CXPK20MailBoxController(ZunBoardCXPPCIe* board) : board_(board) {}

  void MasterWrite32(uint32_t address, uint32_t word);
  void MasterWrite32Async(uint32_t address, uint32_t word);
  void MasterRead32(uint32_t address, uint32_t* word);
  void ResetCommand();
  void ReadResponse(std::vector<uint32_t>& words);
  void ReadResponse(uint32_t* words, uint32_t* capacityBytes);
  void QspiOpen();
  void QspiSetCs();
  void QspiClose();
  void QspiRead(uint32_t address, uint8_t* buffer, uint32_t length);
  void QspiErase(uint32_t address);
  void QspiWrite(uint32_t address, const uint8_t* data, uint32_t length);
  void ReadFlashFile(uint32_t address, uint8_t* buffer, uint32_t length);
  void WriteFlashFile(uint32_t address, const uint8_t* data, uint32_t length);

  // The board's answers are polled; a board that stops answering ends the
  // poll with code 5 after this bound.
  static void SetPollLimit(std::chrono::milliseconds limit);

 private:
  void SendMailboxCommand(std::initializer_list<uint32_t> words);
  void SendMailboxDataCommand(uint32_t first, uint32_t address, uint32_t n, const uint32_t* data);
  void WaitAtLeast(uint32_t mailboxAddress, uint32_t mask, uint32_t atLeast);
  ZunBoardCXPPCIe* board_;
};

}  // namespace zun_cxp
