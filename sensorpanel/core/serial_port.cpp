#include "serial_port.h"

#include <chrono>
#include <cstring>

#include "protocol.h"
#include "shared_state.h"
#include "win32/comm.h"
#include "win32/file.h"

namespace sensorpanel {

CSerialPort::CSerialPort() : receive_(new char[kReplyBufferSize]()) {
  replyComplete_ = win32::CreateEventA(nullptr, win32::FALSE, win32::FALSE, nullptr);
  cancel_ = win32::CreateEventA(nullptr, win32::FALSE, win32::FALSE, nullptr);
  writeRequest_ = win32::CreateEventA(nullptr, win32::TRUE, win32::FALSE, nullptr);
}

CSerialPort::~CSerialPort() {
  Close();
  for (win32::HANDLE h : {replyComplete_, cancel_, writeRequest_})
    if (h) win32::CloseHandle(h);
}

void CSerialPort::StopThreads() {
  stop_ = true;
  win32::SetEvent(writeRequest_);
  if (writer_.joinable()) writer_.join();
  if (reader_.joinable()) reader_.join();
  stop_ = false;
  win32::ResetEvent(writeRequest_);
}

bool CSerialPort::Open(const std::string& portName, int baud) {
  StopThreads();
  win32::ResetEvent(replyComplete_);
  win32::ResetEvent(cancel_);
  std::lock_guard<std::mutex> lock(portLock_);
  if (IsOpen()) {
    win32::CloseHandle(port_);
    port_ = win32::INVALID_HANDLE_VALUE;
  }
  accessDenied_ = false;
  const std::string path = "\\\\.\\" + portName;
  win32::HANDLE port = win32::CreateFileA(path.c_str(), win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                          win32::OPEN_EXISTING, 0, nullptr);
  if (port == win32::INVALID_HANDLE_VALUE) {
    accessDenied_ = win32::GetLastError() == win32::ERROR_ACCESS_DENIED;
    return false;
  }
  port_ = port;
  // Reads wait a short while for the first byte so the reader can see a stop.
  win32::COMMTIMEOUTS timeouts;
  timeouts.ReadIntervalTimeout = win32::MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = win32::MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = 20;
  timeouts.WriteTotalTimeoutConstant = 1000;
  win32::DCB dcb;
  if (!win32::SetCommTimeouts(port_, &timeouts) || !win32::GetCommState(port_, &dcb)) return false;
  dcb.BaudRate = static_cast<win32::DWORD>(baud);
  dcb.fRtsControl = win32::RTS_CONTROL_ENABLE;
  dcb.EvtChar = 'q';
  dcb.ByteSize = 8;
  dcb.Parity = win32::NOPARITY;
  dcb.StopBits = win32::ONESTOPBIT;
  if (!win32::SetCommState(port_, &dcb)) return false;
  win32::PurgeComm(port_, win32::PURGE_TXABORT | win32::PURGE_RXABORT | win32::PURGE_TXCLEAR | win32::PURGE_RXCLEAR);
  return true;
}

bool CSerialPort::StartThreads() {
  if (!IsOpen()) return false;
  StopThreads();
  writer_ = std::thread([this] { WriterLoop(); });
  reader_ = std::thread([this] { ReaderLoop(); });
  return true;
}

void CSerialPort::Close() {
  StopThreads();
  std::lock_guard<std::mutex> lock(portLock_);
  if (IsOpen()) win32::CloseHandle(port_);
  port_ = win32::INVALID_HANDLE_VALUE;
}

bool CSerialPort::Write(const std::string& text) { return WriteRaw(text.data(), text.size()); }

bool CSerialPort::WriteRaw(const void* data, size_t length) {
  if (length >= kWriteBufferSize) return false;
  {
    writePending_ = true;
    std::lock_guard<std::mutex> lock(portLock_);
    writePending_ = false;
    std::memcpy(write_, data, length);
    write_[length] = '\0';
    writeLength_ = length;
  }
  win32::SetEvent(writeRequest_);
  return true;
}

void CSerialPort::WriterLoop() {
  while (!stop_) {
    win32::WaitForSingleObject(writeRequest_, win32::INFINITE);
    if (stop_) break;
    win32::ResetEvent(writeRequest_);
    writePending_ = true;
    std::lock_guard<std::mutex> lock(portLock_);
    writePending_ = false;
    // A new command starts from an empty buffer and an unsignalled reply.
    win32::ResetEvent(replyComplete_);
    {
      std::lock_guard<std::mutex> buffer(bufferLock_);
      std::memset(receive_.get(), 0, kReplyBufferSize);
      fill_ = 0;
    }
    win32::PurgeComm(port_, win32::PURGE_TXCLEAR | win32::PURGE_RXCLEAR);
    win32::DWORD written = 0;
    win32::WriteFile(port_, write_, static_cast<win32::DWORD>(writeLength_), &written, nullptr);
  }
}

void CSerialPort::ReaderLoop() {
  char chunk[1024];
  while (!stop_) {
    // A write waiting for the lock goes first: the reader would take it again
    // at once and could keep a command from going out.
    if (writePending_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // The whole read, append and signal under the port lock: a write that
    // clears the buffer for the next command never interleaves with it.
    std::lock_guard<std::mutex> lock(portLock_);
    win32::DWORD got = 0;
    if (win32::ReadFile(port_, chunk, sizeof chunk, &got, nullptr) && got > 0) ReceiveChunk(chunk, got);
  }
}

void CSerialPort::ReceiveChunk(const char* data, size_t length) {
  bool complete;
  {
    std::lock_guard<std::mutex> lock(bufferLock_);
    size_t kept = 0;
    char clean[1024];
    for (size_t i = 0; i < length; ++i)
      if (data[i] != '\0') clean[kept++] = data[i];
    // A reply that would fill the buffer is dropped; the wait then times out.
    if (fill_ + kept >= kReplyBufferSize) {
      std::memset(receive_.get(), 0, kReplyBufferSize);
      fill_ = 0;
      return;
    }
    std::memcpy(receive_.get() + fill_, clean, kept);
    fill_ += kept;
    // The reader holds the port lock, so the write buffer stays as it is.
    complete = HoldsCompleteMarker(std::string_view(receive_.get(), fill_), std::string_view(write_));
  }
  if (complete) win32::SetEvent(replyComplete_);
}

void CSerialPort::GetReceived(char* buffer, int* length) {
  std::lock_guard<std::mutex> lock(bufferLock_);
  if (std::memchr(receive_.get(), '\r', fill_)) {
    std::memcpy(buffer, receive_.get(), fill_);
    buffer[fill_] = '\0';
    *length = static_cast<int>(fill_);
    std::memset(receive_.get(), 0, kReplyBufferSize);
    fill_ = 0;
  } else {
    std::memset(buffer, 0, kReplyBufferSize);
    *length = 0;
  }
}

}  // namespace sensorpanel
