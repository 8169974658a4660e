// Per-device, per-interrupt and per-file state of the PCIe DMA driver.
#pragma once

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <vector>

#include "busgate/busgate.h"
#include "drivers/busgate_ioctl.h"
#include "kernel/framework.h"

namespace busgate {

using namespace kernel;

inline constexpr uint32_t kMaxBars = 4;
inline constexpr uint32_t kFiles = 8;
inline constexpr uint32_t kInterrupts = 8;
inline constexpr uint32_t kMinKernelBuffers = 32;
inline constexpr uint64_t kMaxTransfer = 0x20000000;

void Print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
enum : int { TRACE_ERROR = 1, TRACE_INFO = 2 };

// One queued application buffer: its pending request, its DMA transaction
// and the scatter/gather list the board is programmed from.
struct QUEUED_BUFFER {
  std::shared_ptr<Request> request;
  std::unique_ptr<DmaTransaction> transaction;
  uint32_t length = 0;
  uint32_t count = 0;
  std::array<uint64_t, kMaxElements> address{};
  std::array<uint32_t, kMaxElements> lengths{};
  NTSTATUS programStatus = STATUS_SUCCESS;
};

struct FILE_CONTEXT {
  uint32_t index = 0;
  SpinLock listLock;
  std::list<std::unique_ptr<QUEUED_BUFFER>> buffers;
  // Events and flow control: guarded by the device's interrupt lock.
  std::array<std::shared_ptr<win32::Event>, kEventSlots> events;
  std::array<bool, kEventSlots> registered{};
  uint32_t startThreshold = 0, stopThreshold = 0;
  bool flowControlActive = false;
};

struct KERNEL_BUFFER {
  std::unique_ptr<CommonBuffer> common;
  uint8_t* address = nullptr;
  uint64_t bus = 0;
};

struct DEVICE_CONTEXT {
  uint32_t instance = 0;
  Device* device = nullptr;
  uint32_t barCount = 0;
  std::array<MappedRange, kMaxBars> bars{};
  DmaEnabler* dmaEnabler = nullptr;
  std::vector<KERNEL_BUFFER> kernelBuffers;
  uint32_t kernelBufferCount = 0;
  uint32_t interruptCount = 0;
  std::array<Interrupt*, kInterrupts> interrupts{};
  SpinLock interruptLock;  // shared by the eight interrupt objects
  SpinLock lock;           // the file-open flags
  std::array<bool, kFiles> fileOpen{};
  std::array<FILE_CONTEXT*, kFiles> files{};  // set while open; read under the interrupt lock
  uint32_t linkStatus = 0;
  SpinLock deviceLock;  // register access and the released flag
  uint8_t hardwareReleased = 1;
};

struct IRQ_CONTEXT {
  uint32_t index = 0;
  DEVICE_CONTEXT* device = nullptr;
};

// I/O controls (ioctl.cpp).
void EvtIoDeviceControl(DEVICE_CONTEXT& dc, Request& request, size_t outLength, size_t inLength,
                        uint32_t code);
void EvtIoInCallerContext(Device& device, Request& request);
// Queued buffers and flow control (transfer.cpp).
void AddBuffer(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc, Request& request);
NTSTATUS RemoveBuffer(FILE_CONTEXT& fc, uint32_t position);
void StopQueuedBuffer(FILE_CONTEXT& fc, Request& request);
void StopTransfer(DEVICE_CONTEXT& dc, uint32_t fileIndex);
uint32_t FreeKernelBuffers(const DEVICE_CONTEXT& dc);
void InterruptDpc(DEVICE_CONTEXT& dc, uint32_t message);
void ApplyStopRule(DEVICE_CONTEXT& dc, FILE_CONTEXT& fc);
// Trailer words are shared with the board's DMA: accessed one word at a time.
uint32_t TrailerWord(const KERNEL_BUFFER& b, uint32_t word);
void SetTrailerWords(const KERNEL_BUFFER& b, uint32_t words, uint32_t value);

}  // namespace busgate
