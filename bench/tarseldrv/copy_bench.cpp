// The driver's copy from its DMA blocks into a locked program buffer
// (COPY_BUFFER through the user-mode layer), against memcpy of the same
// sizes in the same run. The harness stands in for the board's DMA: it marks
// the blocks full itself, so only the copy is measured.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "drivers/tarsel_abi.h"
#include "sim/cl/board.h"
#include "sim/host/device_host.h"
#include "win32/setupapi.h"

using namespace drivers;
using namespace win32;

namespace {

// Indexed as SizeOf is. An entry stays 0 until BM_MemcpyReference has run for that size.
double g_memcpyRate[2] = {};  // bytes per second for 1 MiB and 10 MiB

// One simulated board with its open stream, its DMA blocks as host pointers and one locked program
// buffer. The buffer must not be resized after construction, since the driver was given its
// address.
struct Rig {
  sim::cl::Board* board = nullptr;
  HANDLE stream = INVALID_HANDLE_VALUE;
  std::vector<uint8_t*> blocks;
  // Kept between Fill calls, so that each frame continues round the ring where the last one ended.
  uint32_t next = 0;
  std::vector<uint8_t> buffer;
  uint64_t address = 0;

  bool Ioctl(DWORD code, void* in, DWORD inLength, void* out, DWORD outLength) {
    // DeviceIoControl requires a byte count pointer when no OVERLAPPED is given, even though the
    // count is not used.
    DWORD n;
    return DeviceIoControl(stream, code, in, inLength, out, outLength, &n, nullptr) != 0;
  }
  // The 12 bytes are the request's three 32-bit fields. A query's answer lands in the local r and
  // is dropped.
  void Item(uint32_t item, uint32_t value, bool query = false) {
    ZUN_DEVICE_ITEM r{item, value, 0};
    query ? Ioctl(IOCTL_ZUNTARSEL_QUERY_DEVICE_ITEM, &r, 12, &r, 12)
          : Ioctl(IOCTL_ZUNTARSEL_TRANSFER_CONTROL, &r, 12, nullptr, 0);
  }
  explicit Rig(uint32_t frameBytes) {
    EnsureDeviceHostStarted();
    sim::host::BoardSpec boardDesc{"cl", {{"ports", "1"}, {"fault.stalled_camera", "1"}}};
    board = static_cast<sim::cl::Board*>(sim::host::DeviceHost::Instance().AddBoard(boardDesc));
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_ZUNTARSEL, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVICE_INTERFACE_DATA data{sizeof data};
    std::string path;
    // Runs until the enumeration fails; each path found replaces the one before, so the last
    // interface listed is opened.
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_ZUNTARSEL, i, &data); ++i) {
      std::vector<char> buf(512);
      auto* d = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buf.data());
      // SetupAPI expects the size of the fixed structure here, not that of the 512-byte buffer
      // behind it.
      d->cbSize = sizeof *d;
      if (SetupDiGetDeviceInterfaceDetailA(set, &data, d, 512, nullptr, nullptr)) path = d->DevicePath;
    }
    SetupDiDestroyDeviceInfoList(set);
    stream = CreateFileA((path + ZUN_CL_STREAM_PORT_0).c_str(), GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
    Item(ZUN_ITEM_CURRENT_VERSION, 0, true);
    Item(ZUN_ITEM_REGISTER_DELAY, 0);  // the board's access time is not what is measured
    Item(ZUN_ITEM_FRAME_SIZE, frameBytes);
    ZUN_BUFFER_TABLE t{};
    Ioctl(IOCTL_ZUNTARSEL_GET_BUFFER_TABLE, nullptr, 0, &t, sizeof t);
    for (uint32_t i = 0; i < t.Count; ++i) {
      // Turns the block's device address into a host pointer, through which the rig later writes
      // the block headers directly.
      auto* b = static_cast<uint8_t*>(board->Dma().Translate(t.Address[i], ZUN_BLOCK_SIZE));
      std::memset(b, static_cast<int>(i), ZUN_BLOCK_DATA_SIZE);
      blocks.push_back(b);
    }
    Ioctl(IOCTL_ZUNTARSEL_START_TRANSFER, nullptr, 0, nullptr, 0);
    // Writes every byte, so the pages are touched before timing starts; the address is taken only
    // afterwards, when the storage is final.
    buffer.assign(frameBytes, 0);
    address = reinterpret_cast<uintptr_t>(buffer.data());
    // The first two fields multiply to the frame size: 1024 x 1024 for 1 MiB, 1024 x 10240 for 10
    // MiB. Other sizes must be multiples of 1024 too.
    ZUN_USER_BUFFER_DESC desc{1024, frameBytes / 1024, 1, 1, reinterpret_cast<uintptr_t>(&address)};
    Ioctl(IOCTL_ZUNTARSEL_LOCK_USER_BUFFER, &desc, sizeof desc, nullptr, 0);
  }
  ~Rig() {
    CloseHandle(stream);
    sim::host::DeviceHost::Instance().RemoveBoard(board);
  }
  // Marks the blocks of one frame full, as the board's DMA does.
  void Fill(uint32_t frameBytes) {
    // With 1 MiB of data per block, a 10 MiB frame takes ten passes, and only the last, where left
    // equals n, stores 0x200. Whether a block is still in use is not tested, so each frame has to
    // be copied before the ring comes round to it.
    for (uint32_t left = frameBytes; left;) {
      uint32_t n = std::min(left, ZUN_BLOCK_DATA_SIZE);
      // The header words lie directly behind the block's data.
      uint8_t* h = blocks[next] + ZUN_BLOCK_DATA_SIZE;
      std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(h + 4)).store(n);
      std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(h + 12)).store(left == n ? 0x200 : 0);
      // Stored last and with release order, so that a reader that acquires the flag also sees the
      // length and the end mark.
      std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(h)).store(ZUN_BLOCK_VALID, std::memory_order_release);
      next = (next + 1) % blocks.size();
      left -= n;
    }
  }
};

uint32_t SizeOf(int index) { return index == 0 ? 1u << 20 : 10u << 20; }

// Rigs are made on first use and live until exit, so both benchmarks of a size share one board and
// buffer, and the set-up falls outside the timed loops.
Rig& RigFor(int index) {
  static std::unique_ptr<Rig> rigs[2];
  if (!rigs[index]) rigs[index] = std::make_unique<Rig>(SizeOf(index));
  return *rigs[index];
}

// memcpy of the same bytes: the same blocks, in the same 1 MiB pieces, into
// the same program buffer. It runs first; its rate is kept for the ratio.
void BM_MemcpyReference(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const uint32_t size = SizeOf(index);
  Rig& rig = RigFor(index);
  uint32_t at = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (uint32_t done = 0; done < size; done += ZUN_BLOCK_DATA_SIZE) {
      std::memcpy(rig.buffer.data() + done, rig.blocks[at], std::min(ZUN_BLOCK_DATA_SIZE, size - done));
      // Moves on across iterations as well, so the source walks the whole ring as it does for the
      // driver.
      at = (at + 1) % rig.blocks.size();
    }
    // Makes the compiler treat the copied bytes as read, so the copies cannot be dropped.
    benchmark::ClobberMemory();
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Each run overwrites the entry, so the last run's rate is the one compared.
  g_memcpyRate[index] = s > 0 ? state.iterations() * double(size) / s : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}

void BM_DriverCopy(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const uint32_t size = SizeOf(index);
  Rig& rig = RigFor(index);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Inside the timed loop, but it costs only three header stores per block; no pixel data is
    // written.
    rig.Fill(size);
    ZUN_COPY_REQUEST c{0, 0, size};
    if (!rig.Ioctl(IOCTL_ZUNTARSEL_COPY_BUFFER, &c, sizeof c, nullptr, 0)) state.SkipWithError("copy failed");
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double rate = s > 0 ? state.iterations() * double(size) / s : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
  state.counters["GBps"] = rate / 1e9;
  state.counters["memcpy_GBps"] = g_memcpyRate[index] / 1e9;
  // 1.0 means the driver copies as fast as memcpy; 0 means there is no reference, for example when
  // a filter left it out.
  state.counters["ratio"] = g_memcpyRate[index] > 0 ? rate / g_memcpyRate[index] : 0;
}

}  // namespace

// Benchmarks run in order of registration, so this line has to stay ahead of the driver's.
BENCHMARK(BM_MemcpyReference)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BM_DriverCopy)->Arg(0)->Arg(1)->UseRealTime();

BENCHMARK_MAIN();
