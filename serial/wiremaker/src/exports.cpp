// The 13 functions of the Camera Link serial API (version 1.1) over the
// board channels' COM ports. The serial reference handed out is the address
// of the port object; every reference is looked up in the open-port list
// before use, so a reference the library never made is refused.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#define CLSERIAL_VENDOR_LIBRARY
#include "CSerialPort.h"
#include "board_ports.h"
#include "serial/clserial.h"

namespace wiremaker {
namespace {

// The port table, built once by the first call that needs it, and the
// ports opened so far. Closed ports stay listed so their references keep
// answering "closed" rather than "unknown".
struct Library {
  std::mutex lock;
  bool built = false;
  std::vector<BoardPort> ports;
  std::vector<std::shared_ptr<CSerialPort>> open;
};

Library& TheLibrary() {
  static Library library;
  return library;
}

// The table, built under the lock on first use.
const std::vector<BoardPort>& Ports() {
  Library& l = TheLibrary();
  std::lock_guard g(l.lock);
  if (!l.built) {
    l.ports = EnumerateBoardPorts();
    l.built = true;
  }
  return l.ports;
}

const BoardPort* PortAt(CLUINT32 index) {
  const auto& ports = Ports();
  return index < ports.size() ? &ports[index] : nullptr;
}

std::shared_ptr<CSerialPort> Find(void* ref) {
  Library& l = TheLibrary();
  std::lock_guard g(l.lock);
  for (const auto& p : l.open)
    if (p.get() == ref) return p;
  return nullptr;
}

// Copies text with its terminator; the size always becomes what it needs.
CLINT32 CopyText(const std::string& text, CLINT8* buffer, CLUINT32* size) {
  if (!size) return CL_ERR_INVALID_PTR;
  const auto needed = static_cast<CLUINT32>(text.size() + 1);
  const bool fits = *size >= needed;
  *size = needed;
  if (!buffer) return CL_ERR_INVALID_PTR;
  if (!fits) return CL_ERR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, text.c_str(), needed);
  return CL_ERR_NO_ERR;
}

// The open port of a reference, or the code for an unknown (-10011) or
// closed (-10006) one.
struct Lookup {
  std::shared_ptr<CSerialPort> port;
  CLINT32 error = CL_ERR_NO_ERR;
};
Lookup OpenPort(void* ref) {
  auto port = Find(ref);
  if (!port) return {nullptr, CL_ERR_INVALID_PTR};
  if (!port->IsOpen()) return {nullptr, CL_ERR_INVALID_REFERENCE};
  return {std::move(port)};
}

CLINT32 Transfer(void* ref, CLINT8* buffer, CLUINT32* count, CLUINT32 timeoutMs, bool write) {
  auto port = Find(ref);
  if (!port || !buffer || !count) return CL_ERR_INVALID_PTR;
  if (timeoutMs == 0) {
    *count = 0;  // nothing moved
    return CL_ERR_TIMEOUT;
  }
  return write ? port->Write(buffer, count, timeoutMs) : port->Read(buffer, count, timeoutMs);
}

constexpr CLUINT32 kAnnouncedBaudRates = CL_BAUDRATE_9600 | CL_BAUDRATE_19200 | CL_BAUDRATE_38400 |
                                         CL_BAUDRATE_57600 | CL_BAUDRATE_115200 |
                                         CL_BAUDRATE_230400 | CL_BAUDRATE_460800;
constexpr int kHighestComNumber = 255;
constexpr CLINT32 kComNumberOutOfRange = 1;

}  // namespace
}  // namespace wiremaker

using namespace wiremaker;

extern "C" {

CLINT32 CLSER_CALL clSerialInit(CLUINT32 serialIndex, void** serialRef) {
  const BoardPort* board = PortAt(serialIndex);
  if (!board) return CL_ERR_INVALID_INDEX;
  if (!serialRef) return CL_ERR_INVALID_PTR;
  // A record whose COM number no port name can carry: 1, and nothing kept.
  if (board->comNumber < 1 || board->comNumber > kHighestComNumber) return kComNumberOutOfRange;
  auto port = std::make_shared<CSerialPort>();
  if (CLINT32 r = port->Open(board->comNumber); r != CL_ERR_NO_ERR) return r;
  Library& l = TheLibrary();
  std::lock_guard g(l.lock);
  l.open.push_back(port);
  *serialRef = port.get();
  return CL_ERR_NO_ERR;
}

CLINT32 CLSER_CALL clSerialRead(void* serialRef, CLINT8* buffer, CLUINT32* bufferSize,
                                CLUINT32 serialTimeout) {
  return Transfer(serialRef, buffer, bufferSize, serialTimeout, false);
}

CLINT32 CLSER_CALL clSerialWrite(void* serialRef, CLINT8* buffer, CLUINT32* bufferSize,
                                 CLUINT32 serialTimeout) {
  return Transfer(serialRef, buffer, bufferSize, serialTimeout, true);
}

void CLSER_CALL clSerialClose(void* serialRef) {
  if (auto port = Find(serialRef)) port->Close();
}

CLINT32 CLSER_CALL clFlushPort(void* serialRef) {
  Ports();
  Lookup l = OpenPort(serialRef);
  return l.port ? l.port->Flush() : l.error;
}

CLINT32 CLSER_CALL clGetNumBytesAvail(void* serialRef, CLUINT32* numBytes) {
  Ports();
  auto port = Find(serialRef);
  if (!port || !numBytes) return CL_ERR_INVALID_PTR;
  return port->BytesAvailable(numBytes);
}

CLINT32 CLSER_CALL clGetSupportedBaudRates(void* serialRef, CLUINT32* baudRates) {
  Lookup l = OpenPort(serialRef);
  if (!l.port) return l.error;
  if (!baudRates) return CL_ERR_INVALID_PTR;
  *baudRates = kAnnouncedBaudRates;
  return CL_ERR_NO_ERR;
}

CLINT32 CLSER_CALL clSetBaudRate(void* serialRef, CLUINT32 baudRate) {
  Lookup l = OpenPort(serialRef);
  return l.port ? l.port->SetBaudRate(baudRate) : l.error;
}

CLINT32 CLSER_CALL clGetNumSerialPorts(CLUINT32* numSerialPorts) {
  const auto& ports = Ports();
  if (!numSerialPorts) return CL_ERR_INVALID_PTR;
  *numSerialPorts = static_cast<CLUINT32>(ports.size());
  return CL_ERR_NO_ERR;
}

CLINT32 CLSER_CALL clGetSerialPortIdentifier(CLUINT32 serialIndex, CLINT8* portId,
                                             CLUINT32* bufferSize) {
  const BoardPort* board = PortAt(serialIndex);
  if (!board) return CL_ERR_INVALID_INDEX;
  return CopyText(board->identifier, portId, bufferSize);
}

CLINT32 CLSER_CALL clGetManufacturerInfo(CLINT8* manufacturerName, CLUINT32* bufferSize,
                                         CLUINT32* version) {
  if (!manufacturerName || !version) {
    if (bufferSize) *bufferSize = sizeof kManufacturerName;
    return CL_ERR_INVALID_PTR;
  }
  *version = CL_DLL_VERSION_1_1;
  return CopyText(kManufacturerName, manufacturerName, bufferSize);
}

CLINT32 CLSER_CALL clGetPortInfo(CLUINT32 serialIndex, CLINT8* manufacturerName,
                                 CLUINT32* nameBytes, CLINT8* portId, CLUINT32* idBytes,
                                 CLUINT32* version) {
  if (!PortAt(serialIndex)) return CL_ERR_INVALID_INDEX;
  // Both calls run so that both sizes are reported; the first failure counts.
  CLINT32 r = clGetManufacturerInfo(manufacturerName, nameBytes, version);
  CLINT32 id = clGetSerialPortIdentifier(serialIndex, portId, idBytes);
  return r != CL_ERR_NO_ERR ? r : id;
}

CLINT32 CLSER_CALL clGetErrorText(CLINT32 errorCode, CLINT8* errorText, CLUINT32* errorTextSize) {
  constexpr CLINT32 kCommandCrash = -30004;
  if (!errorText || !errorTextSize) return CL_ERR_INVALID_PTR;
  if (errorCode != kCommandCrash) return CL_ERR_ERROR_NOT_FOUND;
  return CopyText("Command is crash.", errorText, errorTextSize);
}

}  // extern "C"
