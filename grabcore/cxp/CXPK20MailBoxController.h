// The board mailbox of model family 3: a command processor behind a few
// registers that opens the QSPI flash, reads, erases and writes it. Every
// failure throws ZunException with the path of operations it came through.
// The controller reaches the board through a register port, so the board
// family and the firmware updater (over the library's exports) share it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace zun_cxp {

// BAR 2 register access with the library's results (1 = success).
class MailboxPort {
 public:
  virtual ~MailboxPort() = default;
  virtual int Read(uint32_t offset, uint32_t* value) = 0;
  virtual int Write(uint32_t offset, uint32_t value) = 0;
  virtual int WriteAsync(uint32_t offset, uint32_t value) = 0;
  virtual int AsyncStart() = 0;
  virtual int Sync() = 0;
};

// What a long flash operation reports on the way: progress values with their
// state, and the waits it makes (through the caller's clock).
struct FlashObserver {
  std::function<void(uint64_t value, unsigned state)> progress;
  std::function<void(unsigned milliseconds)> wait;
};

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

  explicit CXPK20MailBoxController(MailboxPort& port) : port_(port) {}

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
  // Sends the erase command of the 64 KiB sector at address and reads the reply.
  void QspiSectorErase(uint32_t address, std::vector<uint32_t>& reply);
  void QspiWrite(uint32_t address, const uint8_t* data, uint32_t length);
  void ReadFlashFile(uint32_t address, uint8_t* buffer, uint32_t length);
  void WriteFlashFile(uint32_t address, const uint8_t* data, uint32_t length);

  // The firmware updater's flash programming: the data's bytes bit-reversed
  // (the flash's bit order), the sectors erased and written with progress
  // (erase 0..307200 in state 10, write from 307200 in state 11).
  void ProgramFlash(uint32_t address, const uint32_t* data, uint32_t length, const FlashObserver& observer);
  void QspiErase(uint32_t address, uint32_t length, const FlashObserver& observer);
  void WriteFlashFile(uint32_t address, const uint32_t* data, uint32_t length, const FlashObserver& observer);

  // The board's answers are polled; a board that stops answering ends the
  // poll with code 5 after this bound.
  static void SetPollLimit(std::chrono::milliseconds limit);
  // Adds the frame of an operation that an exception passes on its way out.
  [[noreturn]] static void Rethrow(ZunException e, uint32_t line, std::string_view function);

 private:
  void SendMailboxCommand(std::initializer_list<uint32_t> words);
  void SendMailboxDataCommand(uint32_t first, uint32_t address, uint32_t n, const uint32_t* data);
  void WaitAtLeast(uint32_t mailboxAddress, uint32_t mask, uint32_t atLeast);
  MailboxPort& port_;
};

// Every complete word keeps its bytes in place with the bit order of each
// byte reversed; 1 to 3 remaining bytes are completed with 0xFF bytes into a
// last word and length grows to a multiple of 4.
void reverseBitsInBytes(const uint32_t* source, uint32_t* target, unsigned& length);

}  // namespace zun_cxp
