// COM ports. "COM<n>" and "\\.\COM<n>" open through CreateFileA. The
// communications functions below are device I/O controls on the handle with
// the serial control codes, so a port served by a driver of the kernel layer
// (which registers its own file namespace for its numbers) and a port mapped
// to a tty or pty here behave the same to callers.
//
// A number maps to a device by MapComPort, or by a symlink (or a file naming
// the device) $VORN_RUNTIME_DIR/com/COM<n>; the map is shared by processes.
// A port is exclusive: opening one another handle holds fails with
// ERROR_ACCESS_DENIED.
#pragma once

#include <string>

#include "win32/file.h"

namespace win32 {

// Communications state. Bit fields in the platform's order.
struct DCB {
  DWORD DCBlength = sizeof(DCB);
  DWORD BaudRate = 0;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved = 0;
  WORD XonLim = 0;
  WORD XoffLim = 0;
  BYTE ByteSize = 0;
  BYTE Parity = 0;
  BYTE StopBits = 0;
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  WORD wReserved1 = 0;
  DCB()
      : fBinary(0), fParity(0), fOutxCtsFlow(0), fOutxDsrFlow(0), fDtrControl(0),
        fDsrSensitivity(0), fTXContinueOnXoff(0), fOutX(0), fInX(0), fErrorChar(0), fNull(0),
        fRtsControl(0), fAbortOnError(0), fDummy2(0) {}
};
static_assert(sizeof(DCB) == 28);

inline constexpr BYTE NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
inline constexpr DWORD DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                       RTS_CONTROL_TOGGLE = 3;
inline constexpr DWORD CBR_110 = 110, CBR_300 = 300, CBR_600 = 600, CBR_1200 = 1200,
                       CBR_2400 = 2400, CBR_4800 = 4800, CBR_9600 = 9600, CBR_14400 = 14400,
                       CBR_19200 = 19200, CBR_38400 = 38400, CBR_57600 = 57600,
                       CBR_115200 = 115200, CBR_128000 = 128000, CBR_256000 = 256000;

// Read: with ReadIntervalTimeout MAXDWORD and both totals 0 a read returns at
// once with what has arrived; with interval and multiplier MAXDWORD and a
// constant between, it waits up to the constant for the first byte and
// returns as soon as any arrived. Otherwise a read ends when the count is
// reached, when the total (multiplier × count + constant, none when both are
// 0) elapses or when the gap between two bytes exceeds the interval (0: no
// interval limit). Write: total = multiplier × count + constant. A time-out
// is no failure: the call succeeds with the bytes transferred.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout = 0;
  DWORD ReadTotalTimeoutMultiplier = 0;
  DWORD ReadTotalTimeoutConstant = 0;
  DWORD WriteTotalTimeoutMultiplier = 0;
  DWORD WriteTotalTimeoutConstant = 0;
};
inline constexpr DWORD MAXDWORD = 0xFFFFFFFF;

struct COMSTAT {
  DWORD fCtsHold : 1;
  DWORD fDsrHold : 1;
  DWORD fRlsdHold : 1;
  DWORD fXoffHold : 1;
  DWORD fXoffSent : 1;
  DWORD fEof : 1;
  DWORD fTxim : 1;
  DWORD fReserved : 25;
  DWORD cbInQue = 0;
  DWORD cbOutQue = 0;
  COMSTAT()
      : fCtsHold(0), fDsrHold(0), fRlsdHold(0), fXoffHold(0), fXoffSent(0), fEof(0), fTxim(0),
        fReserved(0) {}
};
static_assert(sizeof(COMSTAT) == 12);

inline constexpr DWORD CE_RXOVER = 0x1, CE_OVERRUN = 0x2, CE_RXPARITY = 0x4, CE_FRAME = 0x8,
                       CE_BREAK = 0x10;
inline constexpr DWORD PURGE_TXABORT = 0x1, PURGE_RXABORT = 0x2, PURGE_TXCLEAR = 0x4,
                       PURGE_RXCLEAR = 0x8;
inline constexpr DWORD SETXOFF = 1, SETXON = 2, SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6,
                       SETBREAK = 8, CLRBREAK = 9;

BOOL GetCommState(HANDLE file, DCB* dcb);
// Fails with ERROR_INVALID_PARAMETER for a byte size outside 5..8, an unknown
// parity or stop-bit code, or a rate the device cannot take.
BOOL SetCommState(HANDLE file, const DCB* dcb);
BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE file, const COMMTIMEOUTS* timeouts);
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue);
BOOL PurgeComm(HANDLE file, DWORD flags);
BOOL ClearCommError(HANDLE file, DWORD* errors, COMSTAT* status);
BOOL EscapeCommFunction(HANDLE file, DWORD function);
// Waits until written data has left (ports); other files: their Flush.
BOOL FlushFileBuffers(HANDLE file);

// ---------------------------------------------------------------------------
// Serial control codes and their records, which GetCommState and the other
// functions send and a serial device answers.

inline constexpr DWORD FILE_DEVICE_SERIAL_PORT = 0x1B;
constexpr DWORD SerialControl(DWORD function) {
  return CTL_CODE(FILE_DEVICE_SERIAL_PORT, function, METHOD_BUFFERED, FILE_ANY_ACCESS);
}
inline constexpr DWORD IOCTL_SERIAL_SET_BAUD_RATE = SerialControl(1);
inline constexpr DWORD IOCTL_SERIAL_SET_QUEUE_SIZE = SerialControl(2);
inline constexpr DWORD IOCTL_SERIAL_SET_LINE_CONTROL = SerialControl(3);
inline constexpr DWORD IOCTL_SERIAL_SET_BREAK_ON = SerialControl(4);
inline constexpr DWORD IOCTL_SERIAL_SET_BREAK_OFF = SerialControl(5);
inline constexpr DWORD IOCTL_SERIAL_SET_TIMEOUTS = SerialControl(7);
inline constexpr DWORD IOCTL_SERIAL_GET_TIMEOUTS = SerialControl(8);
inline constexpr DWORD IOCTL_SERIAL_SET_DTR = SerialControl(9);
inline constexpr DWORD IOCTL_SERIAL_CLR_DTR = SerialControl(10);
inline constexpr DWORD IOCTL_SERIAL_SET_RTS = SerialControl(12);
inline constexpr DWORD IOCTL_SERIAL_CLR_RTS = SerialControl(13);
inline constexpr DWORD IOCTL_SERIAL_SET_XOFF = SerialControl(14);
inline constexpr DWORD IOCTL_SERIAL_SET_XON = SerialControl(15);
inline constexpr DWORD IOCTL_SERIAL_PURGE = SerialControl(19);
inline constexpr DWORD IOCTL_SERIAL_GET_BAUD_RATE = SerialControl(20);
inline constexpr DWORD IOCTL_SERIAL_GET_LINE_CONTROL = SerialControl(21);
inline constexpr DWORD IOCTL_SERIAL_GET_CHARS = SerialControl(22);
inline constexpr DWORD IOCTL_SERIAL_SET_CHARS = SerialControl(23);
inline constexpr DWORD IOCTL_SERIAL_GET_HANDFLOW = SerialControl(24);
inline constexpr DWORD IOCTL_SERIAL_SET_HANDFLOW = SerialControl(25);
inline constexpr DWORD IOCTL_SERIAL_GET_COMMSTATUS = SerialControl(27);

struct SERIAL_BAUD_RATE {
  ULONG BaudRate;
};
struct SERIAL_LINE_CONTROL {
  BYTE StopBits;  // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS
  BYTE Parity;    // NOPARITY ...
  BYTE WordLength;
};
struct SERIAL_TIMEOUTS {
  ULONG ReadIntervalTimeout;
  ULONG ReadTotalTimeoutMultiplier;
  ULONG ReadTotalTimeoutConstant;
  ULONG WriteTotalTimeoutMultiplier;
  ULONG WriteTotalTimeoutConstant;
};
struct SERIAL_CHARS {
  BYTE EofChar, ErrorChar, BreakChar, EventChar, XonChar, XoffChar;
};
struct SERIAL_HANDFLOW {
  ULONG ControlHandShake;
  ULONG FlowReplace;
  LONG XonLimit;
  LONG XoffLimit;
};
struct SERIAL_STATUS {
  ULONG Errors;
  ULONG HoldReasons;
  ULONG AmountInInQueue;
  ULONG AmountInOutQueue;
  BYTE EofReceived;
  BYTE WaitForImmediate;
};
struct SERIAL_QUEUE_SIZE {
  ULONG InSize;
  ULONG OutSize;
};
static_assert(sizeof(SERIAL_LINE_CONTROL) == 3 && sizeof(SERIAL_CHARS) == 6 &&
              sizeof(SERIAL_HANDFLOW) == 16 && sizeof(SERIAL_STATUS) == 20);

// SERIAL_HANDFLOW bits.
inline constexpr ULONG SERIAL_DTR_CONTROL = 0x01, SERIAL_DTR_HANDSHAKE = 0x02,
                       SERIAL_CTS_HANDSHAKE = 0x08, SERIAL_DSR_HANDSHAKE = 0x10,
                       SERIAL_DSR_SENSITIVITY = 0x40, SERIAL_ERROR_ABORT = 0x80000000;
inline constexpr ULONG SERIAL_AUTO_TRANSMIT = 0x01, SERIAL_AUTO_RECEIVE = 0x02,
                       SERIAL_ERROR_CHAR = 0x04, SERIAL_NULL_STRIPPING = 0x08,
                       SERIAL_RTS_CONTROL = 0x40, SERIAL_RTS_HANDSHAKE = 0x80,
                       SERIAL_TRANSMIT_TOGGLE = 0xC0, SERIAL_XOFF_CONTINUE = 0x80000000;

// ---------------------------------------------------------------------------
// The COM number map of this platform.

// Maps COM<number> to a device path (a tty or pty) for every process of the
// user; false when the link cannot be made.
bool MapComPort(int number, const std::string& devicePath);
void UnmapComPort(int number);
// The device a number maps to, or empty.
std::string ComPortDevice(int number);
// The number of a COM port name ("COM3", "\\.\COM12", any case), or 0.
int ParseComPortName(std::string_view name);

}  // namespace win32
