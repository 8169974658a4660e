/*
 * Carries out serial calls on one Win32 COM handle and turns the outcomes into Camera Link result
 * codes. Until Open succeeds, and again after Close, the I/O calls return
 * CL_ERR_INVALID_REFERENCE. The lock guards the handle: Open and Close, which change it, take it
 * alone, while the other calls share it, so a read and a write may overlap. Reads and writes set
 * the port's time-outs before they transfer data; the queue length and the baud rate go through
 * device requests to the driver.
 */
#include "CSerialPort.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>

#include "win32/comm.h"

using namespace win32;

namespace wiremaker {
namespace {

struct BaudCode {
  CLUINT32 code;
  CLUINT32 bitsPerSecond;
};
constexpr BaudCode kBaudCodes[] = {
    {CL_BAUDRATE_9600, 9600},     {CL_BAUDRATE_19200, 19200},   {CL_BAUDRATE_38400, 38400},
    {CL_BAUDRATE_57600, 57600},   {CL_BAUDRATE_115200, 115200}, {CL_BAUDRATE_230400, 230400},
    {CL_BAUDRATE_460800, 460800}, {CL_BAUDRATE_921600, 921600},
};

}  // namespace

// Looks for an exact match, so a mask of several codes gives 0 just as an unknown code does.
CLUINT32 BaudRateOfCode(CLUINT32 code) {
  auto it = std::find_if(std::begin(kBaudCodes), std::end(kBaudCodes),
                         [code](const BaudCode& b) { return b.code == code; });
  return it == std::end(kBaudCodes) ? 0 : it->bitsPerSecond;
}

CSerialPort::~CSerialPort() { Close(); }

CLINT32 CSerialPort::Open(int comNumber) {
  std::unique_lock lock(lock_);
  // The device prefix is what lets Win32 open ports above COM9 by name.
  const std::string name = "\\\\.\\COM" + std::to_string(comNumber);
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return CL_ERR_PORT_IN_USE;
  // 9600 8N1 without handshakes; the rest as the driver has it. A port that
  // refuses the settings is still usable.
  DCB dcb;
  // The current settings are read first so that fields not assigned below keep the driver's values
  // when the block is written back.
  if (GetCommState(h, &dcb)) {
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDsrSensitivity = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    SetCommState(h, &dcb);
  }
  handle_ = h;
  return CL_ERR_NO_ERR;
}

void CSerialPort::Close() {
  std::unique_lock lock(lock_);
  // Makes a second Close harmless, which matters because the destructor closes as well.
  if (handle_ == INVALID_HANDLE_VALUE) return;
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

bool CSerialPort::IsOpen() const {
  std::shared_lock lock(lock_);
  return handle_ != INVALID_HANDLE_VALUE;
}

CLINT32 CSerialPort::Read(CLINT8* buffer, CLUINT32* count, CLUINT32 timeoutMs) {
  std::shared_lock lock(lock_);
  if (handle_ == INVALID_HANDLE_VALUE) return CL_ERR_INVALID_REFERENCE;
  // Only the constant part of the read time-out is set, so the limit of a round does not depend on
  // the number of bytes asked for.
  COMMTIMEOUTS t{0, 0, timeoutMs, 0, 0};
  SetCommTimeouts(handle_, &t);
  const CLUINT32 wanted = *count;
  CLUINT32 total = 0;
  // A reply may arrive in several chunks: each round waits up to the whole
  // time-out for the bytes still missing, and a round that brings none ends
  // the read.
  while (total < wanted) {
    DWORD got = 0;
    // With 10 bytes wanted, rounds bringing 4, 3 and 0 end with a count of 7 and CL_ERR_TIMEOUT.
    // Each round starts a new time-out, so the whole call may last longer than timeoutMs. A count
    // of 0 skips the loop and succeeds.
    if (!ReadFile(handle_, buffer + total, wanted - total, &got, nullptr) || got == 0) break;
    total += got;
  }
  *count = total;
  return total == wanted ? CL_ERR_NO_ERR : CL_ERR_TIMEOUT;
}

CLINT32 CSerialPort::Write(const CLINT8* buffer, CLUINT32* count, CLUINT32 timeoutMs) {
  std::shared_lock lock(lock_);
  if (handle_ == INVALID_HANDLE_VALUE) return CL_ERR_INVALID_REFERENCE;
  // The last field is the constant part of the write time-out; the read fields are zeroed along
  // with it, and Read sets its own before each transfer.
  COMMTIMEOUTS t{0, 0, 0, 0, timeoutMs};
  SetCommTimeouts(handle_, &t);
  const CLUINT32 wanted = *count;
  DWORD written = 0;
  BOOL ok = WriteFile(handle_, buffer, wanted, &written, nullptr);
  *count = written;
  // A write the time-out cut short is no error: the count tells how far it got.
  return ok ? CL_ERR_NO_ERR : CL_ERR_TIMEOUT;
}

CLINT32 CSerialPort::BytesAvailable(CLUINT32* count) {
  std::shared_lock lock(lock_);
  if (handle_ == INVALID_HANDLE_VALUE) return CL_ERR_INVALID_REFERENCE;
  *count = 0;
  SERIAL_STATUS status{};
  DWORD returned = 0;
  // The count was zeroed before this request, so a failed query leaves 0 and not the caller's old
  // value.
  if (!DeviceIoControl(handle_, IOCTL_SERIAL_GET_COMMSTATUS, nullptr, 0, &status, sizeof status,
                       &returned, nullptr))
    return CL_ERR_DEVICE_REQUEST_FAILED;
  *count = status.AmountInInQueue;
  return CL_ERR_NO_ERR;
}

CLINT32 CSerialPort::SetBaudRate(CLUINT32 code) {
  std::shared_lock lock(lock_);
  if (handle_ == INVALID_HANDLE_VALUE) return CL_ERR_INVALID_REFERENCE;
  SERIAL_BAUD_RATE rate{BaudRateOfCode(code)};
  // The table gives 0 for an unknown code, which is caught here before the driver is asked. A rate
  // from the table that the driver refuses gives CL_ERR_DEVICE_REQUEST_FAILED instead.
  if (rate.BaudRate == 0) return CL_ERR_BAUD_RATE_NOT_SUPPORTED;
  DWORD returned = 0;
  if (!DeviceIoControl(handle_, IOCTL_SERIAL_SET_BAUD_RATE, &rate, sizeof rate, nullptr, 0,
                       &returned, nullptr))
    return CL_ERR_DEVICE_REQUEST_FAILED;
  return CL_ERR_NO_ERR;
}

CLINT32 CSerialPort::Flush() {
  std::shared_lock lock(lock_);
  if (handle_ == INVALID_HANDLE_VALUE) return CL_ERR_INVALID_REFERENCE;
  return FlushFileBuffers(handle_) ? CL_ERR_NO_ERR : CL_ERR_FUNCTION_NOT_FOUND;
}

}  // namespace wiremaker
