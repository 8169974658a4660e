// The driver on a simulated board, its files opened through the user-mode
// layer as an application opens them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "busgate/busgate.h"
#include "drivers/busgate_ioctl.h"
#include "sim/busgate/board.h"
#include "win32/file.h"
#include "win32/sync.h"

namespace busgatetest {

using namespace busgate;
using namespace win32;

// The outcome of one I/O control: error is 0 on success and the last error otherwise, and returned
// is the byte count as the call left it.
struct Result {
  bool ok;
  DWORD error;
  DWORD returned;
};

// One open file of the driver (RAII).
class Port {
 public:
  Port(const std::string& path, bool overlapped = false) {
    // Shared opens: the driver itself refuses a second open of a file.
    h_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING,
                     overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    // Read only after a failed open, and kept, because a later call on the thread may overwrite
    // the last error.
    error_ = valid() ? 0 : GetLastError();
  }
  ~Port() { Close(); }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  void Close() {
    if (valid()) CloseHandle(h_);
    // With the handle reset, a second Close, or the destructor after an explicit Close, does
    // nothing.
    h_ = INVALID_HANDLE_VALUE;
  }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  DWORD error() const { return error_; }
  HANDLE handle() const { return h_; }

  Result Ioctl(DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength) const {
    // If 0xDEAD survives the call, the count was not written, which a start value of 0 could not
    // show.
    DWORD n = 0xDEAD;
    BOOL ok = DeviceIoControl(h_, code, const_cast<void*>(in), inLength, out, outLength, &n, nullptr);
    return {ok != 0, ok ? 0 : GetLastError(), n};
  }
  template <class T>
  Result In(DWORD code, const T& record) const { return Ioctl(code, &record, sizeof record, nullptr, 0); }

  // The result is not checked: a refused read that writes no output yields 0xDEADBEEF.
  uint32_t Read(uint16_t bar, uint32_t offset) const {
    REGISTER_ACCESS ra{WIDTH_32, bar, offset, 0};
    uint32_t v = 0xDEADBEEF;
    Ioctl(IOCTL_ZUNPCIE_READ_REGISTER, &ra, sizeof ra, &v, 4);
    return v;
  }
  bool Write(uint16_t bar, uint32_t offset, uint32_t value) const {
    return In(IOCTL_ZUNPCIE_WRITE_REGISTER, REGISTER_ACCESS{WIDTH_32, bar, offset, value}).ok;
  }
  // Registering goes through the code named UNREGISTER_EVENT. The record holds the handle in 32
  // bits, so higher bits are cut off.
  bool RegisterEvent(uint32_t slot, HANDLE event) const {
    EVENT_REGISTRATION reg{slot, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event))};
    return In(IOCTL_ZUNPCIE_UNREGISTER_EVENT, reg).ok;
  }
  // Copies a kernel buffer's trailer through the code named SET_CAMERA_ID. A refused call that
  // writes no output leaves the vector's zeros, which look like a cleared trailer.
  std::vector<uint8_t> Trailer(uint32_t index) const {
    std::vector<uint8_t> t(kTrailerBytes);
    Ioctl(IOCTL_ZUNPCIE_SET_CAMERA_ID, &index, 4, t.data(), kTrailerBytes);
    return t;
  }
  uint32_t TrailerWord(uint32_t index, uint32_t word) const {
    // Each call fetches the whole trailer again, so two words read one after the other may come
    // from different moments.
    auto t = Trailer(index);
    uint32_t v;
    std::memcpy(&v, &t[4 * word], 4);
    return v;
  }
  KERNEL_BUFFERS KernelBuffers() const {
    KERNEL_BUFFERS k{};
    Ioctl(IOCTL_ZUNPCIE_GET_KERNEL_BUFFERS, nullptr, 0, &k, sizeof k);
    return k;
  }
  // Hands the kernel buffers to the board's ring, as an application does.
  uint32_t ProgramRing() const {
    KERNEL_BUFFERS k = KernelBuffers();
    Write(0, sim::busgate::REG_RING_RESET, 0);
    // Addresses go out in index order, so the first frame lands in kernel buffer 0 and tests can
    // follow the ring by counting up.
    for (uint32_t i = 0; i < k.Count; ++i) {
      Write(0, sim::busgate::REG_RING_ADDRESS_HIGH, static_cast<uint32_t>(k.Address[i] >> 32));
      Write(0, sim::busgate::REG_RING_ADDRESS_LOW, static_cast<uint32_t>(k.Address[i]));
    }
    return k.Count;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
};

// An auto-reset event (RAII).
class Signal {
 public:
  Signal() : h_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
  ~Signal() { CloseHandle(h_); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  HANDLE handle() const { return h_; }
  bool Wait(DWORD ms = 2000) const { return WaitForSingleObject(h_, ms) == WAIT_OBJECT_0; }
  // A zero timeout polls, but the event resets itself: a true answer uses up the signal, and the
  // next call is false until the event is set again.
  bool IsSet() const { return Wait(0); }

 private:
  HANDLE h_;
};

// A board whose host memory has room for `buffers` kernel buffers, and the
// driver's device on it.
class BusgateTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kBuffers = 40;

  void SetUp() override { Start({}, kBuffers); }
  void TearDown() override {
    // The driver's device was added on *board_, so the driver has to go before the board does.
    driver_.reset();
    board_.reset();
  }
  kernel::NTSTATUS Start(sim::busgate::BoardConfig config, uint32_t buffers,
                         std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pokes = {}) {
    driver_.reset();
    board_ = std::make_unique<sim::busgate::Board>(std::move(config));
    // The memory limit and the pokes must be in place before AddDevice, which prepares the device
    // from them.
    board_->Dma().LimitCommonBuffers(uint64_t{buffers} * kKernelBufferBytes);
    for (auto& [at, bytes] : pokes) board_->PokeConfig(at, bytes);
    EXPECT_EQ(DriverEntry(&driver_), kernel::STATUS_SUCCESS);
    kernel::NTSTATUS s = driver_->AddDevice(*board_);
    // After a failure path_ keeps its earlier value.
    if (kernel::NT_SUCCESS(s)) path_ = device().InterfacePaths().at(0);
    return s;
  }
  kernel::Device& device() const { return *driver_->Devices().back(); }
  std::string Path(uint32_t file) const { return path_ + kFileNames[file]; }

  std::unique_ptr<sim::busgate::Board> board_;
  std::unique_ptr<kernel::Driver> driver_;
  std::string path_;
};

}  // namespace busgatetest
