// A vendor library for tests: in-memory loopback ports, each holding at most
// kCapacity unread bytes. A write that does not fit is cut short and reports
// the time-out; a read that finds too few bytes returns them with the
// time-out. Built as a version 1.1 library (TESTVENDOR_FULL) or as a 1.0 one,
// which may accept every index (TESTVENDOR_ENDLESS).
#include <cstring>
#include <mutex>
#include <string>

#define CLSERIAL_VENDOR_LIBRARY
#include "serial/clserial.h"

namespace {
constexpr CLUINT32 kCapacity = 16;
// The address of an element of this array serves as the reference handed to callers, so the array
// must keep its place while a port is open.
struct Port {
  bool open = false;
  std::string pending;
  CLUINT32 baud = CL_BAUDRATE_9600;
};
Port ports[TESTVENDOR_PORTS];
std::mutex mutex;

// Compares addresses without dereferencing the argument, so a null, foreign or already closed
// reference yields null. The callers hold the mutex, because the open flags are read here.
Port* FromRef(void* ref) {
  for (Port& p : ports)
    if (&p == ref && p.open) return &p;
  return nullptr;
}

// The size goes in as the buffer's capacity and comes out as the bytes needed with the terminator,
// also on failure, so a caller can retry with it. "Loop0" with a size of 5 copies nothing, sets 6
// and returns CL_ERR_BUFFER_TOO_SMALL.
CLINT32 CopyText(const char* text, CLINT8* out, CLUINT32* size) {
  CLUINT32 needed = static_cast<CLUINT32>(std::strlen(text) + 1);
  // Must be worked out before the size is overwritten with the needed length.
  bool fits = out && *size >= needed;
  *size = needed;
  if (!fits) return out ? CL_ERR_BUFFER_TOO_SMALL : CL_ERR_INVALID_PTR;
  std::memcpy(out, text, needed);
  return CL_ERR_NO_ERR;
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) CLINT32 clSerialInit(CLUINT32 index, void** ref) {
  std::lock_guard lock(mutex);
#ifdef TESTVENDOR_ENDLESS
  // With two ports, index 5 becomes 1, so the range check below never refuses an index; only a
  // port in use does.
  index %= TESTVENDOR_PORTS;  // every index opens one of the ports
#endif
  if (index >= TESTVENDOR_PORTS) return CL_ERR_INVALID_INDEX;
  if (ports[index].open) return CL_ERR_PORT_IN_USE;
  // Closing leaves unread bytes behind; this fresh Port drops them and puts the baud rate back to
  // 9600.
  ports[index] = Port{true, {}, CL_BAUDRATE_9600};
  *ref = &ports[index];
  return CL_ERR_NO_ERR;
}

__attribute__((visibility("default"))) void clSerialClose(void* ref) {
  std::lock_guard lock(mutex);
  if (Port* p = FromRef(ref)) p->open = false;
}

__attribute__((visibility("default"))) CLINT32 clSerialWrite(void* ref, CLINT8* buffer,
                                                             CLUINT32* size, CLUINT32) {
  std::lock_guard lock(mutex);
  Port* p = FromRef(ref);
  if (!p) return CL_ERR_INVALID_REFERENCE;
  // Cannot wrap below zero: bytes are appended only here, and never more than the room left.
  CLUINT32 room = kCapacity - static_cast<CLUINT32>(p->pending.size());
  // 20 bytes offered to an empty port give n = 16, so 16 are stored and the call returns
  // CL_ERR_TIMEOUT at once, without waiting.
  CLUINT32 n = *size < room ? *size : room;
  p->pending.append(buffer, n);
  bool whole = n == *size;
  *size = n;
  return whole ? CL_ERR_NO_ERR : CL_ERR_TIMEOUT;
}

__attribute__((visibility("default"))) CLINT32 clSerialRead(void* ref, CLINT8* buffer,
                                                            CLUINT32* size, CLUINT32) {
  std::lock_guard lock(mutex);
  Port* p = FromRef(ref);
  if (!p) return CL_ERR_INVALID_REFERENCE;
  CLUINT32 n = *size < p->pending.size() ? *size : static_cast<CLUINT32>(p->pending.size());
  std::memcpy(buffer, p->pending.data(), n);
  // Bytes leave from the front, so they are read in the order written.
  p->pending.erase(0, n);
  bool whole = n == *size;
  *size = n;
  return whole ? CL_ERR_NO_ERR : CL_ERR_TIMEOUT;
}

#ifdef TESTVENDOR_FULL
__attribute__((visibility("default"))) CLINT32 clFlushPort(void* ref) {
  std::lock_guard lock(mutex);
  // Only checks the reference; unread bytes stay in the port.
  return FromRef(ref) ? CL_ERR_NO_ERR : CL_ERR_INVALID_REFERENCE;
}

__attribute__((visibility("default"))) CLINT32 clGetNumBytesAvail(void* ref, CLUINT32* n) {
  std::lock_guard lock(mutex);
  Port* p = FromRef(ref);
  if (!p) return CL_ERR_INVALID_REFERENCE;
  *n = static_cast<CLUINT32>(p->pending.size());
  return CL_ERR_NO_ERR;
}

__attribute__((visibility("default"))) CLINT32 clGetSupportedBaudRates(void* ref, CLUINT32* mask) {
  *mask = CL_BAUDRATE_9600 | CL_BAUDRATE_115200;
  return CL_ERR_NO_ERR;
}

__attribute__((visibility("default"))) CLINT32 clSetBaudRate(void* ref, CLUINT32 code) {
  std::lock_guard lock(mutex);
  Port* p = FromRef(ref);
  if (!p) return CL_ERR_INVALID_REFERENCE;
  // Compares whole codes, so a mask combining both supported codes is refused too.
  if (code != CL_BAUDRATE_9600 && code != CL_BAUDRATE_115200) return CL_ERR_BAUD_RATE_NOT_SUPPORTED;
  p->baud = code;
  return CL_ERR_NO_ERR;
}

__attribute__((visibility("default"))) CLINT32 clGetNumSerialPorts(CLUINT32* count) {
  *count = TESTVENDOR_PORTS;
  return CL_ERR_NO_ERR;
}

__attribute__((visibility("default"))) CLINT32 clGetSerialPortIdentifier(CLUINT32 index, CLINT8* id,
                                                                         CLUINT32* size) {
  if (index >= TESTVENDOR_PORTS) return CL_ERR_INVALID_INDEX;
  return CopyText(("Loop" + std::to_string(index)).c_str(), id, size);
}

__attribute__((visibility("default"))) CLINT32 clGetManufacturerInfo(CLINT8* name, CLUINT32* size,
                                                                     CLUINT32* version) {
  *version = CL_DLL_VERSION_1_1;
  return CopyText(TESTVENDOR_NAME, name, size);
}

__attribute__((visibility("default"))) CLINT32 clGetErrorText(CLINT32 code, CLINT8* text,
                                                              CLUINT32* size) {
  // The single vendor code with a text here; the codes of the interface itself are not answered.
  if (code != -30004) return CL_ERR_ERROR_NOT_FOUND;
  return CopyText("Loop is broken.", text, size);
}
#endif
}
