// A COM port as the camera channel's transport: a writer thread sends the
// last text handed to Write, a reader thread gathers every received byte in
// one receive buffer and signals reply-complete as soon as the buffer holds a
// reply marker line. It knows nothing of commands.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "win32/base.h"

namespace sensorpanel {

class CSerialPort {
 public:
  static constexpr size_t kWriteBufferSize = 2048;

  CSerialPort();
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // portName is "COM<n>". Stops the threads of an earlier open first.
  bool Open(const std::string& portName, int baud);
  // Starts the writer and the reader; the owner calls it after Open.
  bool StartThreads();
  void Close();
  bool IsOpen() const { return port_ != win32::INVALID_HANDLE_VALUE; }
  // Copies the text into the write buffer and wakes the writer. Refuses a
  // text that does not fit the buffer with its terminating NUL.
  bool Write(const std::string& text);
  bool WriteRaw(const void* data, size_t length);
  // Takes the received text when it holds a carriage return (and empties the
  // buffer); otherwise buffer is zeroed and *length 0. buffer holds 0xA0000.
  void GetReceived(char* buffer, int* length);
  bool AccessDenied() const { return accessDenied_; }

  win32::HANDLE ReplyComplete() const { return replyComplete_; }
  win32::HANDLE CancelEvent() const { return cancel_; }

 private:
  void StopThreads();
  void WriterLoop();
  void ReaderLoop();
  void ReceiveChunk(const char* data, size_t length);

  std::mutex portLock_;    // the writer's write with the reader's read
  std::mutex bufferLock_;  // the receive buffer and its fill count
  std::thread writer_, reader_;
  std::atomic<bool> stop_{false};
  win32::HANDLE port_ = win32::INVALID_HANDLE_VALUE;
  win32::HANDLE writeRequest_ = nullptr;  // manual reset
  win32::HANDLE replyComplete_ = nullptr; // auto reset
  win32::HANDLE cancel_ = nullptr;        // auto reset
  char write_[kWriteBufferSize] = {};
  size_t writeLength_ = 1;
  bool accessDenied_ = false;
  std::unique_ptr<char[]> receive_;
  size_t fill_ = 0;
  std::atomic<bool> writePending_{false};  // the writer waits for the port lock
};

}  // namespace sensorpanel
