// Serial bridge: bytes to the camera through register 0x9C, bytes from it
// through the auxiliary buffer and source 6, handed to the virtual COM port
// driver's system device.
#include <cstring>
#include <string>

#include "context.h"

namespace tarseldrv {

using namespace kernel;

namespace {
// Pairs a baud rate with the code SetBaudRate writes to REG_BAUD. Rates match exactly, so a rate
// between two entries is refused, not rounded.
struct BaudCode {
  uint32_t baud, code;
};
constexpr BaudCode kBaudCodes[] = {
    {1200, 0},   {2400, 1},   {4800, 2},   {9600, 3},    {14400, 4},   {19200, 5},  {38400, 6},
    {57600, 7},  {115200, 8}, {230400, 9}, {380400, 10}, {460800, 11}, {921600, 12},
};

// Sends one request to the linked system device, one at a time per port.
// Answers false when nothing was sent.
bool HandOver(PORT_BLOCK& p, MajorFunction major, const void* data, uint32_t length,
              uint32_t* inOut, NTSTATUS* status) {
  std::shared_ptr<File> file;
  std::shared_ptr<DeviceObject> device;
  {
    // Testing and setting inFlight under one hold of linkLock keeps two senders from both claiming
    // the port. The shared pointers copied here keep the file and device alive if Unlink drops the
    // port's own references meanwhile.
    SpinLockGuard g(p.linkLock);
    if (!p.peerDevice || !p.linked || p.inFlight) return false;
    p.inFlight = true;
    p.idle.Clear();
    file = p.peerFile;
    device = p.peerDevice;
  }
  std::shared_ptr<Request> r =
      major == MajorFunction::Write
          ? Request::Build(major, file, Mode::Kernel, 0, data, length, nullptr, 0)
          : Request::Build(major, file, Mode::Kernel, IOCTL_ZUNTARSEL_SERIAL_LINK_STATE, inOut, 4,
                           inOut, 4);
  r->StackSize = device->StackSize();
  r->SetCompletionRoutine([&p](Request& done) { p.lastHandOver = done.FinalStatus(); });
  IoCallDriver(*device, r);
  if (status) {  // senders at passive level wait for their request
    r->Wait(win32::INFINITE);
    *status = r->FinalStatus();
  }
  {
    SpinLockGuard g(p.linkLock);
    p.inFlight = false;
    p.idle.Set();
  }
  return true;
}

// Moves the bytes waiting in the receive ring to the system device. Bytes stay
// queued while another hand-over is in flight; with no link they are dropped.
void DrainRing(PORT_BLOCK& p) {
  // ringLock stays held through HandOver, which takes linkLock. The order is therefore ringLock
  // first, then linkLock; taking them the other way round elsewhere could deadlock.
  SpinLockGuard ring(p.ringLock);
  uint32_t w = p.rxWrite, r = p.rxRead;
  if (w == r) return;
  bool linked, busy;
  {
    SpinLockGuard g(p.linkLock);
    linked = p.peerDevice && p.linked;
    busy = p.inFlight;
  }
  if (linked && busy) return;  // the sender in flight drains them afterwards
  // The unsigned difference may wrap, so the modulo needs kSerialRing to be a power of two. With
  // the read index 3 before the end and the write index at 2, n is 5: first copies 3 bytes, the
  // second memcpy 2 from the start.
  uint32_t n = (w - r) % kSerialRing;
  uint32_t first = std::min(n, kSerialRing - r);
  std::memcpy(p.handOver.data(), &p.rxRing[r], first);
  std::memcpy(p.handOver.data() + first, p.rxRing.data(), n - first);
  p.rxRead = w;
  if (linked) HandOver(p, MajorFunction::Write, p.handOver.data(), n, nullptr, nullptr);
}

// Tries up to ten times, since HandOver refuses while another request is in flight. Passing &s
// makes HandOver wait, which keeps the stack variable word valid for the request; the device's own
// answer is not looked at. DrainRing then sends bytes queued during the request.
NTSTATUS SendLinkState(PORT_BLOCK& p, uint32_t value, NTSTATUS fallback) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    uint32_t word = value;
    NTSTATUS s = STATUS_SUCCESS;
    if (HandOver(p, MajorFunction::DeviceControl, nullptr, 0, &word, &s)) {
      DrainRing(p);
      return STATUS_SUCCESS;
    }
  }
  return fallback;
}
}  // namespace

NTSTATUS Link(DEVICE_CONTEXT& dc, uint32_t port) {
  PORT_BLOCK& p = dc.ports[port];
  if (!p.linkRequested) return STATUS_SUCCESS;
  p.linkRequested = false;
  if (dc.sysSerialClosed) return STATUS_ACCESS_DENIED;
  std::string name = "\\Device\\QzPCIESerialSys" + std::to_string(p.sysDeviceNumber);
  if (KeGetCurrentIrql() > PASSIVE_LEVEL) return STATUS_SUCCESS;
  std::shared_ptr<File> file;
  std::shared_ptr<DeviceObject> device;
  NTSTATUS s = IoGetDeviceObjectPointer(name, FILE_ALL_ACCESS, &file, &device);
  // An absent or refusing system device counts as success without a link, so callers must read
  // p.linked to learn whether one exists.
  if (s == STATUS_OBJECT_NAME_NOT_FOUND || s == STATUS_ACCESS_DENIED) return STATUS_SUCCESS;
  if (!NT_SUCCESS(s)) return s;
  if (p.aux) {
    SpinLockGuard g(dc.stateLock);
    uint64_t bus = p.aux->LogicalAddress();
    PortWrite(dc, port, REG_AUX_LOW, static_cast<uint32_t>(bus));
    PortWrite(dc, port, REG_AUX_HIGH, static_cast<uint32_t>(bus >> 32));
  }
  // The old file is moved out under the spin lock and closed after its release, so the close does
  // not run with the lock held.
  std::shared_ptr<File> old;
  {
    SpinLockGuard g(p.linkLock);
    old = std::move(p.peerFile);
    p.peerFile = std::move(file);
    p.peerDevice = std::move(device);
    p.linked = true;
  }
  CloseFile(old);
  SpinLockGuard g(p.ringLock);
  p.rxWrite = p.rxRead = 0;
  return STATUS_SUCCESS;
}

// Clearing linked first makes HandOver refuse new requests; the bounded wait then lets a running
// one finish before the file and device are released.
void Unlink(DEVICE_CONTEXT& dc, uint32_t port) {
  PORT_BLOCK& p = dc.ports[port];
  bool inFlight;
  {
    SpinLockGuard g(p.linkLock);
    p.linkRequested = false;
    p.linked = false;
    inFlight = p.inFlight;
  }
  if (inFlight) p.idle.Wait(1000);
  std::shared_ptr<File> file;
  {
    SpinLockGuard g(p.linkLock);
    file = std::move(p.peerFile);
    p.peerDevice.reset();
  }
  CloseFile(file);
}

NTSTATUS SetBaudRate(DEVICE_CONTEXT& dc, uint32_t port, uint32_t baud) {
  for (const BaudCode& b : kBaudCodes)
    if (b.baud == baud) {
      dc.ports[port].baud = baud;
      PortWrite(dc, port, REG_BAUD, b.code);
      return STATUS_SUCCESS;
    }
  return STATUS_INVALID_PARAMETER;
}

// Bit 31 requests a link and the low bits give the device number: 0x80000007 asks for device 7.
// With the bit clear, a request left pending earlier is still carried out by Link.
NTSTATUS OpenSysSerial(DEVICE_CONTEXT& dc, uint32_t port, uint32_t v) {
  PORT_BLOCK& p = dc.ports[port];
  if (v & 0x80000000u) {
    p.linkRequested = true;
    p.sysDeviceNumber = v & 0x7FFFFFFF;
  }
  NTSTATUS s = Link(dc, port);
  bool linked;
  {
    SpinLockGuard g(p.linkLock);
    linked = p.linked;
  }
  return linked ? SendLinkState(p, 1, s) : s;
}

uint32_t CloseSysSerial(DEVICE_CONTEXT& dc, uint32_t port) {
  PORT_BLOCK& p = dc.ports[port];
  bool linked;
  {
    SpinLockGuard g(p.linkLock);
    linked = p.linked;
  }
  uint32_t out = p.sysDeviceNumber | (linked ? 0x80000000u : 0);
  // Set for the whole device before unlinking, so a later Link on either port is refused. State 0
  // must go out before Unlink, while the peer is still there.
  dc.sysSerialClosed = 1;
  if (linked) SendLinkState(p, 0, STATUS_SUCCESS);
  Unlink(dc, port);
  return out;
}

uint32_t TakeSerialReceive(uint8_t* aux, uint8_t (&bytes)[255]) {
  std::atomic_ref<uint8_t> count(aux[0]);
  const uint32_t f = count.load(std::memory_order_acquire);
  uint32_t k = 0;
  for (uint32_t line = 0; k < f; ++line) {
    const uint32_t c = std::min<uint32_t>(f - k, line == 0 ? 15 : 16);
    const uint32_t top = line == 0 ? c : 16 * line + c - 1;
    for (uint32_t i = 0; i < c; ++i) bytes[k + i] = aux[top - i];
    k += c;
  }
  // Released only after the bytes were taken, so the board cannot refill early.
  if (f) count.store(0, std::memory_order_release);
  return f;
}

void ReceiveSerial(DEVICE_CONTEXT& dc) {
  for (uint32_t q = 0; q < dc.PortsInUse(); ++q) {
    PORT_BLOCK& p = dc.ports[q];
    if (!p.aux) continue;
    uint8_t bytes[255];
    const uint32_t f = TakeSerialReceive(p.aux->VirtualAddress(), bytes);
    if (f == 0) continue;
    SpinLockGuard g(p.ringLock);
    for (uint32_t i = 0; i < f; ++i) {
      uint32_t next = (p.rxWrite + 1) % kSerialRing;
      // One slot stays free so that equal indexes can only mean an empty ring. When full, the rest
      // of the batch is counted in rxOverrun and dropped.
      if (next == p.rxRead) {
        p.rxOverrun += f - i;
        break;
      }
      p.rxRing[p.rxWrite] = bytes[i];
      p.rxWrite = next;
    }
  }
  for (uint32_t q = 0; q < dc.PortsInUse(); ++q) DrainRing(dc.ports[q]);
}

}  // namespace tarseldrv
