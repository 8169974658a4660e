// One opened serial port: ordinary serial I/O on a COM port handle. Results
// are the Camera Link serial codes.
#pragma once

#include <shared_mutex>

#include "serial/clserial.h"
#include "win32/base.h"

namespace wiremaker {

class CSerialPort {
 public:
  CSerialPort() = default;
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Opens "\\.\COM<n>" exclusively and sets 9600 bit/s 8N1 without flow
  // control; CL_ERR_PORT_IN_USE when the port cannot be opened.
  CLINT32 Open(int comNumber);
  // Closes the handle; waits for calls running on the port.
  void Close();
  bool IsOpen() const;

  // Reads until the count is reached or a round of up to the time-out brings
  // nothing; the count becomes the bytes read.
  CLINT32 Read(CLINT8* buffer, CLUINT32* count, CLUINT32 timeoutMs);
  // Writes the bytes once; the count becomes the bytes written, also when the
  // time-out cut the write short (that is no error).
  CLINT32 Write(const CLINT8* buffer, CLUINT32* count, CLUINT32 timeoutMs);
  CLINT32 BytesAvailable(CLUINT32* count);
  CLINT32 SetBaudRate(CLUINT32 code);
  CLINT32 Flush();

 private:
  // Calls share the lock; Close takes it alone, so it never closes the
  // handle under a running read.
  mutable std::shared_mutex lock_;
  win32::HANDLE handle_ = win32::INVALID_HANDLE_VALUE;
};

// Bit/s of a baud-rate code, or 0 for a value that is not one code.
CLUINT32 BaudRateOfCode(CLUINT32 code);

// A code of the library's own: a failed device query or baud-rate change.
inline constexpr CLINT32 CL_ERR_DEVICE_REQUEST_FAILED = -10012;

}  // namespace wiremaker
