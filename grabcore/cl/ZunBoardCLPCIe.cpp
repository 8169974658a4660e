/*
 * Brings a Camera Link board up and down and answers the calls made on it while it is open.
 * Opening connects the device layer, gives the board its DMA block addresses, creates and
 * registers the monitors' events, then starts the polling thread and the input-edge monitor;
 * closing undoes this once, however often it is called. Parameter calls go out to handlers that
 * come back through the host services here for layouts, allocation, locking and register access.
 * Frame buffers belong to the buffer manager, whose mutex guards their release. Status 1 means
 * success throughout.
 */
#include "ZunBoardCLPCIe.h"

#include <algorithm>
#include <cstring>

#include "ZunCore.h"
#include "cl_log.h"
#include "win32/file.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/time.h"

using namespace grabcore::cl;
using namespace drivers;

namespace {
constexpr const char* kTag = "ZunBoardCLPCIe";
// Type 5 is not in this list: it has its own monitor, started at open and stopped at close. Type
// 34 is in it, but is never registered with the driver.
constexpr uint32_t kMonitorTypes[] = {0, 1, 2, 3, 4, 7, 32, 33, 34};
}  // namespace

// ---------------------------------------------------------------------------
// Construction, open and close.

ZunBoardCLPCIe::ZunBoardCLPCIe() {
  for (uint32_t type : kMonitorTypes) eventMonitors_[type] = std::make_shared<ZunTarselEventMonitor>(type);
  inputEdgeMonitor_ = std::make_shared<ZunTarselEventMonitor>(5);
  for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 0x1000000u, 0x2000000u, 11u})
    callbacks_[type] = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
  // Two callback slots per input channel, keyed by a base plus the channel's bit: channel 3 gets
  // 0x400008 and 0x800008.
  for (uint32_t c = 0; c < 8; ++c) {
    callbacks_[0x400000u + (1u << c)] = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    callbacks_[0x800000u + (1u << c)] = std::make_shared<_ZUN_BOARD_CALLBACK_CONTEXT>();
    channelCounts_[c] = 0;
  }
  prmManager_.SetApplyHook(VRN_PCIE_KERNAL_BLOCK_SIZE,
                           [this](uint32_t) { return grabcore::cl::ApplyKernelBlockSize(*this); });
}

ZunBoardCLPCIe::~ZunBoardCLPCIe() {
  Close();
  // A close on one of the board's own threads (from a program callback)
  // left that thread running: it ends here, on another thread, before any
  // monitor it may still touch goes.
  inputEdgeMonitor_->Join();
  for (auto& [type, m] : eventMonitors_) m->Join();
  pollThread_.Join();
  for (auto& [type, m] : eventMonitors_) m->Close();
  inputEdgeMonitor_->Close();
  eventMonitors_.clear();
  inputEdgeMonitor_.reset();
}

int ZunBoardCLPCIe::Open(int type, unsigned familyIndex, VORN_OPEN_INFO) { return OpenDevice(type, familyIndex); }

// Returns 1, or the status of the step that failed. Once opened_ is set, each failure path goes
// through Close(), so a failed open leaves the board closed.
int ZunBoardCLPCIe::OpenDevice(int type, unsigned index) {
  // The non-throwing new reports exhaustion as null, which becomes a status code here; nothing
  // else has been set up yet, so dropping both buffers is the whole cleanup.
  workBuffer1_.reset(new (std::nothrow) uint8_t[ZUN_DUMP_CONTEXT_SIZE]);
  workBuffer2_.reset(new (std::nothrow) uint8_t[ZUN_DUMP_CONTEXT_SIZE]);
  if (!workBuffer1_ || !workBuffer2_) {
    workBuffer1_.reset();
    workBuffer2_.reset();
    return VORN_STATUS_INSUFFICIENT_MEMORY;
  }
  boardType_ = type;
  boardIndex_ = static_cast<int>(index);
  // Set before the device is touched: Close() returns at once while this is false, so the failure
  // paths below would otherwise clean up nothing.
  opened_ = true;
  name_ = fmt::format("CL-{}", index);
  Settings().boardFamily = ZUN_FAMILY_CL;
  int st = device.OpenBoard(index, type);
  // Registration is tried only if the board opened, so st holds the status of whichever of the two
  // failed.
  if (st != 1 || (st = RegisterDeviceEvents()) != 1) {
    Close();
    return st;
  }
  // The first camera state is stored before the polling thread exists; bit 0 of the status is the
  // presence flag.
  unsigned status = 0;
  GetCameraStatus(&status);
  cameraPresent_ = status & 1;
  // An exception from starting the thread must not leave this function; it is turned into a status
  // after the cleanup.
  try {
    pollThread_.Start([this] { PollStateThread(); });
  } catch (...) {
    Close();
    return VORN_STATUS_THREAD_FAILED;
  }
  // Channels are switched off and their edge counters read before the input-edge monitor starts,
  // so its thread begins with the stored counts already in place.
  channelRisingMask_ = channelEnableMask_ = 0;
  WriteReg(reg::kChannelPolarity, 0);
  WriteReg(reg::kChannelEnable, channelEnableMask_);
  for (unsigned c = 0; c < 8; ++c) ReadReg(reg::EdgeCounter(c), &channelCounts_[c]);
  if ((st = inputEdgeMonitor_->Start()) != 1) {
    Close();
    return st;
  }
  int link = 0;
  GetInfo(0x20000002u, &link);
  ClLog(LogLevel::kInfo, kTag, __LINE__, "CameraLink-PCIe link state: 0x{:#x}, board: {}.", link, index);
  WriteReg(reg::kTriggerIgnoredEnable, 0);
  WriteReg(reg::kTriggerCountEnable, 0);
  uint32_t version = 0;
  ReadReg(reg::kFirmwareVersion, &version);
  Settings().firmwareVersion = static_cast<int32_t>(version);
  return 1;
}

// Stops any transfer, writes the driver's block addresses to the board, then creates and registers
// the events. An early return leaves what was done so far in place; OpenDevice() answers it with
// Close().
int ZunBoardCLPCIe::RegisterDeviceEvents() {
  device.IoControl(IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0);
  device.transferFlag = false;
  win32::Sleep(5);
  uint64_t blocks[ZUN_MAX_RING_BUFFERS] = {};
  // Goes in as the capacity of the array and is used afterwards as the number of blocks to
  // program.
  uint32_t count = ZUN_MAX_RING_BUFFERS;
  int st = device.GetBlockList(0, &count, blocks);
  if (st != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => RegisterDevice fail for get physical addr: 0x{:#x}.", st);
    return st;
  }
  // Holds the size of all blocks together, not of one block.
  kernelBlockBytes = count * ZUN_BLOCK_SIZE;
  auto warn = [&](uint32_t r, int s) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => RegisterDevice fail for write bar2<{}> 0x{:#x}.", r, s);
    return s;
  };
  if ((st = WriteReg(reg::kDmaReset, 0)) != 1) return warn(reg::kDmaReset, st);
  // Each 64-bit address goes out as two words, the high one first: 0x123456000 is written as 0x1,
  // then 0x23456000.
  for (uint32_t i = 0; i < count; ++i) {
    if ((st = RawWrite(reg::kDmaAddressHigh, static_cast<uint32_t>(blocks[i] >> 32))) != 1)
      return warn(reg::kDmaAddressHigh, st);
    if ((st = WriteReg(reg::kDmaAddressLow, static_cast<uint32_t>(blocks[i]))) != 1)
      return warn(reg::kDmaAddressLow, st);
  }
  // Tries up to the given number of times, sleeping 1 ms after each failure, and returns 1 or the
  // last status. With warnEach every failure is logged, otherwise a single line once the attempts
  // are used up.
  auto registerWithRetry = [&](ZunTarselEventMonitor& m, int attempts, bool warnEach) {
    int s = 1;
    for (int a = 0; a < attempts; ++a) {
      if ((s = device.RegisterEvent(m.Type(), m.KernelEvent())) == 1) return 1;
      win32::Sleep(1);
      if (warnEach)
        ClLog(LogLevel::kWarn, kTag, __LINE__, "fail to register cl-event: {}, ret: {}, board: {}.", m.Type(), s,
              boardIndex_);
    }
    if (!warnEach)
      ClLog(LogLevel::kWarn, kTag, __LINE__, "fail to register cl-event: {}, ret: {}, board: {}.", m.Type(), s,
            boardIndex_);
    return s;
  };
  for (auto& [type, m] : eventMonitors_) {
    if ((st = m->CreateEvents(static_cast<uint64_t>(boardIndex_), this)) != 1) {
      ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => RegisterDevice fail for alloc event handle: {:#x}.", st);
      return st;
    }
    // Type 34 gets its events created but is not announced to the driver; UnregisterDeviceEvents()
    // skips it to match.
    if (type != 34 && (st = registerWithRetry(*m, 1000, true)) != 1) return st;
  }
  if ((st = inputEdgeMonitor_->CreateEvents(static_cast<uint64_t>(boardIndex_), this)) != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => RegisterDevice fail for alloc event handle: {:#x}.", st);
    return st;
  }
  return registerWithRetry(*inputEdgeMonitor_, 300, false);
}

// A failure for type 5 ends the function at once. For the other types a failure is logged and the
// loop goes on, so the result is the status of the last type tried.
int ZunBoardCLPCIe::UnregisterDeviceEvents() {
  int st = device.UnregisterEvent(5, inputEdgeMonitor_->KernelEvent());
  if (st != 1) {
    ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => UnregisterDevice fail for unregister event<{}>: {:#x}.", 5,
          st);
    return st;
  }
  for (auto& [type, m] : eventMonitors_) {
    if (type == 34) continue;
    st = device.UnregisterEvent(type, m->KernelEvent());
    if (st != 1)
      ClLog(LogLevel::kWarn, kTag, __LINE__, "ZunBoardCLPCIe => UnregisterDevice fail for unregister event<{}>: {:#x}.",
            type, st);
  }
  return st;
}

int ZunBoardCLPCIe::Close() {
  // The exchange lets one caller through when several close at the same time; later calls find
  // false and report success.
  if (!opened_.exchange(false)) return 1;
  StopGrab();
  WriteReg(reg::kChannelEnable, 0);
  inputEdgeMonitor_->Stop();
  inputEdgeMonitor_->Close();
  pollThread_.Join();
  // Joining and closing are separate loops so that joining has been done for all monitors before
  // the first is closed. When Close() runs on one of these threads, that thread is joined later,
  // by the destructor.
  for (auto& [type, m] : eventMonitors_) m->Join();
  for (auto& [type, m] : eventMonitors_) m->Close();
  UnregisterDeviceEvents();
  device.IoControl(IOCTL_ZUNTARSEL_STOP_TRANSFER, nullptr, 0, nullptr, 0);
  device.transferFlag = false;
  // The handles go last because the register write, the unregistering and the stop request above
  // still need the device.
  device.CloseHandles();
  workBuffer1_.reset();
  workBuffer2_.reset();
  return 1;
}

// After a successful load the auto-window register is brought in line with the setting if that is
// 0 or 1; any other value leaves the register as it is.
int ZunBoardCLPCIe::LoadConfigurationFromFile(const char* path) {
  int st = prmManager_.LoadConfiguration(path);
  if (st != 1) return st;
  const int mode = Settings().clEnableAutoWindow;
  if (mode == 0 || mode == 1) WriteReg(reg::kAutoWindow, static_cast<uint32_t>(mode));
  return 1;
}

int ZunBoardCLPCIe::SaveConfigurationToFile(const char* path) { return prmManager_.SaveConfiguration(path); }

int ZunBoardCLPCIe::GetInfo(unsigned id, int* value) { return ClGetInfo(*this, id, value); }
int ZunBoardCLPCIe::SetInfo(unsigned id, int value) { return ClSetInfo(*this, id, value); }

// ---------------------------------------------------------------------------
// Host services of the parameter handlers.

ClLayout ZunBoardCLPCIe::ComputeLayout(bool alignTo8, int* status) {
  // The outcome of the new layout goes to *status. The layout returned is whatever CurrentLayout()
  // finds afterwards, even if the new one was refused, so callers must check the status first.
  ClSettings& s = Settings();
  const PixelInfo p = DerivePixelInfo(s);
  const uint64_t block = KernelBlock(s);
  *status = bufferManager.SetLayout(static_cast<uint32_t>(s.imageWidth), static_cast<uint32_t>(s.imageHeight),
                                    static_cast<uint32_t>(p.bufferBytesPerPixel), s.scanType == 0, block,
                                    s.checkFrameValid == 1, alignTo8);
  return CurrentLayout();
}

ClLayout ZunBoardCLPCIe::CurrentLayout() {
  ClLayout l{bufferManager.Width(), bufferManager.Height(), bufferManager.BytesPerPixel(), bufferManager.UnitHeight()};
  if (l.width == 0) {  // no layout yet: the settings give it
    const ClSettings& s = Settings();
    l = {static_cast<uint32_t>(s.imageWidth), static_cast<uint32_t>(s.imageHeight),
         static_cast<uint32_t>(DerivePixelInfo(s).bufferBytesPerPixel), 1};
  }
  return l;
}

// Passes the driver one address per buffer. The address list is a local vector, so it is valid
// only until this call returns. A line is width times bytes per pixel: 2048 pixels of 2 bytes make
// 4096.
int ZunBoardCLPCIe::LockBuffers() {
  const size_t n = bufferManager.Count();
  std::vector<uint64_t> addresses(n);
  for (size_t i = 0; i < n; ++i) {
    void* a = nullptr;
    bufferManager.GetAddress(static_cast<int>(i), &a);
    addresses[i] = reinterpret_cast<uint64_t>(a);
  }
  const ClSettings& s = Settings();
  return device.LockUserBuffer(bufferManager.Width() * bufferManager.BytesPerPixel(),
                               static_cast<uint32_t>(s.imageHeight), static_cast<uint32_t>(s.multipleLightCount),
                               static_cast<uint32_t>(n), reinterpret_cast<uint64_t>(addresses.data()));
}

// Gives the buffer being delivered only to the thread recorded as running the callback; any other
// thread gets -1.
int ZunBoardCLPCIe::CallbackBufferOnThisThread() {
  return std::this_thread::get_id() == callbackThread_.load() ? currentCallbackBuffer : -1;
}

// Reads into a scratch array first, so the caller's array is unchanged on failure. The driver's
// own status is replaced by the general failure code.
int ZunBoardCLPCIe::PciConfiguration(uint8_t (&config)[256]) {
  uint8_t scratch[256] = {};
  return device.IoControl(IOCTL_ZUNTARSEL_PCI_CONFIGURATION, nullptr, 0, scratch, sizeof(scratch)) == 1
             ? (std::memcpy(config, scratch, 256), 1)
             : VORN_STATUS_FAILURE;
}

int ZunBoardCLPCIe::WriteReg(uint32_t offset, uint32_t value) { return device.WriteRegister(Window(), offset, value); }
int ZunBoardCLPCIe::ReadReg(uint32_t offset, uint32_t* value) { return device.ReadRegister(Window(), offset, value); }
int ZunBoardCLPCIe::RawWrite(uint32_t offset, uint32_t value) {
  std::lock_guard lock(device.RegisterLock());
  return device.WriteRegisterRaw(Window(), offset, value);
}
void ZunBoardCLPCIe::SleepMs(int ms) { win32::Sleep(static_cast<win32::DWORD>(ms)); }

// ---------------------------------------------------------------------------
// Buffers, status, serial port and registers.

int ZunBoardCLPCIe::GetBufferAddress(int index, void** address) { return bufferManager.GetAddress(index, address); }

int ZunBoardCLPCIe::SetBufferAddress(int index, void* address) {
  const int count = BufferCount();
  if (index < 0 || index >= count || !address) return VORN_STATUS_INVALID_ARGUMENT;
  if (IsGrabbing()) return VORN_STATUS_BUSY_GRABBING;
  // The re-layout rebuilds every record with the library's memory: the
  // program memory handed in so far, and this one, go back into the records
  // before the buffers are locked into the driver. A layout that is refused
  // leaves the records as they were.
  programMemory_.assign(static_cast<size_t>(count), nullptr);
  // Collects the program's memory by index. With four buffers, 0 and 2 already replaced and 1
  // being set now, the list becomes {old 0, new, old 2, null}.
  for (int i = 0; i < count; ++i)
    if (const ZunBufferRecord* r = bufferManager.Record(i); r && r->userMemory) programMemory_[i] = r->userAddress;
  programMemory_[static_cast<size_t>(index)] = address;
  // Asking for the same count again forces the re-layout, during which AllocateBuffers() takes up
  // the list.
  const int st = SetFrameBufferCount(*this, count);
  // Emptied so that a later allocation made for another reason does not put these pointers back.
  programMemory_.clear();
  return st;
}

int ZunBoardCLPCIe::AllocateBuffers(int count) {
  const int st = bufferManager.Allocate(static_cast<uint32_t>(count));
  if (st != 1) return st;
  // The list is empty except during SetBufferAddress(), so other allocations skip this loop. Null
  // entries keep the library's memory.
  for (size_t i = 0; i < programMemory_.size() && i < static_cast<size_t>(count); ++i)
    if (programMemory_[i]) bufferManager.SetAddress(static_cast<int>(i), programMemory_[i]);
  return st;
}

int ZunBoardCLPCIe::GetBufferStatus(int index, VORN_BUFFER_STATUS* status) {
  return bufferManager.GetStatus(index, status);
}
int ZunBoardCLPCIe::GetBufferStatusEx(int index, VORN_BUFFER_STATUS_EX* status) {
  return bufferManager.GetStatusEx(index, status);
}

// True when the driver reports it is paused for space, or when more than a sixth of a frame is
// waiting. For a frame of 2,097,152 bytes that starts at 349,526 waiting bytes, since 6 times that
// is 2,097,156.
bool ZunBoardCLPCIe::IsReleasePending() {
  uint64_t pending = 0, waiting = 0;
  device.QueryItem(ZUN_ITEM_PAUSED_FOR_SPACE, &pending);
  device.QueryItem(ZUN_ITEM_BYTES_WAITING, &waiting);
  const uint64_t frame = uint64_t(bufferManager.BytesPerPixel()) * bufferManager.Width() * bufferManager.Height();
  const bool result = pending == 1 || uint64_t(static_cast<uint32_t>(6 * static_cast<uint32_t>(waiting))) > frame;
  if (result)
    ClLog(LogLevel::kWarn, kTag, __LINE__, "Internal release pending, {}, size: {:#x}, board: {}", pending, waiting,
          boardIndex_);
  return result;
}

// Releasing a valid buffer that is not full changes nothing and still returns 1. In release mode 1
// the call is refused once no frames remain.
int ZunBoardCLPCIe::ReleaseBuffer(int index) {
  if (framesRemaining_ == 0 && bufferManager.ReleaseMode() == 1) return VORN_STATUS_INVALID_ARGUMENT;
  int st = VORN_STATUS_INVALID_ARGUMENT;
  {
    // One taking of the lock: a transfer begun between the test and the
    // reset would be wiped.
    std::lock_guard l(bufferManager.Mutex());
    if (index >= 0 && static_cast<size_t>(index) < bufferManager.Count()) {
      if (bufferManager.IsFull(index)) bufferManager.ResetBuffer(index);
      st = 1;
    }
  }
  // Done after the mutex is let go, so the driver queries and the signal do not hold up other
  // users of the buffers.
  if (IsReleasePending()) Monitor(2)->Signal();
  return st;
}

// Passes on the low eight bits of the register. The output is written even when the read fails, so
// the return value decides whether it means anything.
int ZunBoardCLPCIe::GetCameraStatus(unsigned* status) {
  if (!status) return VORN_STATUS_INVALID_ARGUMENT;
  uint32_t value = 0;
  int st = ReadReg(reg::kCameraStatus, &value);
  *status = value & 0xFF;
  return st;
}

int ZunBoardCLPCIe::GetFrameRate(double* rate) {
  if (!rate) return VORN_STATUS_INVALID_ARGUMENT;
  uint64_t period = 0;
  // The low 32 bits of the item are the divisor: 880,000 gives a rate of 100.0. A failed query or
  // a zero period gives 0.0 instead of a division by zero.
  int st = device.QueryItem(ZUN_ITEM_TRAILER_WORD4, &period);
  const uint32_t p = static_cast<uint32_t>(period);
  *rate = (st == 1 && p != 0) ? 88000000.0 / p : 0.0;
  return st;
}

// Looks up the port number stored for this board index, then tests that such a port exists by
// opening it. If the key or value is missing, the number stays 0 and COM0 is tried.
int ZunBoardCLPCIe::GetSerialPort(int* port) {
  if (!port) return VORN_STATUS_INVALID_ARGUMENT;
  // This platform is a native 64-bit one: the 64-bit registry view is the
  // one the port manager writes.
  const win32::REGSAM access = win32::KEY_READ | win32::KEY_WOW64_64KEY;
  char keyName[260];
  std::snprintf(keyName, sizeof(keyName), "SOFTWARE\\MOLB\\Grabstudio\\PCIE%u", static_cast<unsigned>(boardIndex_));
  uint32_t number = 0;
  win32::HKEY key = nullptr;
  if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, keyName, 0, access, &key) == win32::ERROR_SUCCESS) {
    win32::DWORD size = 4;
    win32::RegQueryValueExA(key, "ComUserNumber", nullptr, nullptr, reinterpret_cast<win32::BYTE*>(&number), &size);
    win32::RegCloseKey(key);
  }
  char device[260];
  // Windows accepts plain names only up to COM9; higher numbers need the device prefix, so 7 gives
  // COM7 and 12 gives \\.\COM12.
  std::snprintf(device, sizeof(device), number >= 10 ? "\\\\.\\COM%d" : "COM%d", static_cast<int>(number));
  win32::HANDLE h = win32::CreateFileA(device, win32::GENERIC_READ | win32::GENERIC_WRITE, 0, nullptr,
                                       win32::OPEN_EXISTING, win32::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != win32::INVALID_HANDLE_VALUE) {
    win32::CloseHandle(h);
    *port = static_cast<int>(number);
    return 1;
  }
  // Access denied means the port exists but is in use, which counts as found. The error must be
  // read before another call can replace it.
  if (win32::GetLastError() == win32::ERROR_ACCESS_DENIED) {
    *port = static_cast<int>(number);
    return 1;
  }
  return VORN_STATUS_SERIAL_PORT_UNAVAILABLE;
}

// The ByBar calls take the window from the caller, cut to 16 bits; the plain ones use the device's
// current window selector.
int ZunBoardCLPCIe::ReadRegisterByBar(unsigned bar, unsigned offset, unsigned* value) {
  return device.ReadRegister(static_cast<uint16_t>(bar), offset, value);
}
int ZunBoardCLPCIe::ReadRegister(unsigned address, unsigned* value) { return ReadReg(address, value); }
int ZunBoardCLPCIe::WriteRegisterByBar(unsigned bar, unsigned offset, unsigned value) {
  return device.WriteRegister(static_cast<uint16_t>(bar), offset, value);
}
int ZunBoardCLPCIe::WriteRegister(unsigned address, unsigned value) { return WriteReg(address, value); }

// ---------------------------------------------------------------------------
// The family's entry in the board-family table.

unsigned ClCountBoards() {
  // The result of this call is dropped; the number returned is what DeviceCount() reports after
  // it.
  ZunTarselDev::GetDeviceCount();
  return ZunTarselDev::DeviceCount();
}

int ClBoardName(unsigned index, char* name, unsigned* size) {
  if (!size) return VORN_STATUS_INVALID_ARGUMENT;
  // The size goes in and out through a 32-bit copy and is written back on failure too.
  uint32_t s = *size;
  const int st = ZunTarselDev::GetDeviceName(index, name, &s, 2);
  *size = s;
  return st;
}

// The board comes back unopened; its threads and device handles are set up by OpenDevice().
std::shared_ptr<ZunBoard> ClCreateBoard() { return std::make_shared<ZunBoardCLPCIe>(); }
