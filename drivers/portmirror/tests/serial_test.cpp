#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/tarsel_abi.h"
#include "kernel/wdm.h"
#include "portmirror/portmirror.h"
#include "sim/host/device_host.h"
#include "win32/comm.h"
#include "win32/registry.h"

using namespace win32;
using namespace portmirror;

namespace {

HANDLE OpenCom(int n) {
  std::string name = "\\\\.\\COM" + std::to_string(n);
  return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

bool Set8N1(HANDLE h, DWORD baud) {
  DCB dcb{};
  if (!GetCommState(h, &dcb)) return false;
  dcb.BaudRate = baud;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  return SetCommState(h, &dcb);
}

// Sends a command and reads until the reply ends with `last` (the camera
// may echo the command first); the reply time-out ends a read early.
std::string Ask(HANDLE h, const std::string& cmd, const std::string& last) {
  DWORD n = 0;
  if (!WriteFile(h, cmd.data(), static_cast<DWORD>(cmd.size()), &n, nullptr)) return "write failed";
  std::string got;
  for (int i = 0; i < 20 && (got.size() < last.size() || got.substr(got.size() - last.size()) != last); ++i) {
    char buf[64];
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) return "read failed";
    got.append(buf, n);
  }
  return got;
}

// The start-up trace goes to the kernel debugger's channel, not to the
// program's output, unless the channel's setting is on (the driver loads once
// per process, so the case runs a second process for the setting).
TEST(PortmirrorTrace, DriverEntryPrintsOnTheDebugChannelOnly) {
  const char* setting = getenv("VORN_KERNEL_DEBUG");
  const bool on = setting && std::string(setting) == "1";
  testing::internal::CaptureStderr();
  ASSERT_EQ(DriverEntry(), 0);
  const std::string printed = testing::internal::GetCapturedStderr();
  if (on) {
    EXPECT_NE(printed.find("Portmirror: DriverEntry, version: 1007.\n"), std::string::npos) << printed;
    return;
  }
  EXPECT_EQ(printed, "");
  fflush(nullptr);
  const std::string self = "VORN_KERNEL_DEBUG=1 /proc/" + std::to_string(getpid()) +
                           "/exe --gtest_filter=PortmirrorTrace.* > /dev/null 2>&1";
  EXPECT_EQ(std::system(self.c_str()), 0);
}

// The first simulated port, through the board driver and the board's UART:
// the camera is switched to 115200 at its power-on rate, then both follow.
TEST(PortmirrorBoard, CommandAndReplyThroughTheBoard) {
  HANDLE h = OpenCom(sim::host::kFirstSimulatedCom);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  COMMTIMEOUTS t{0, 0, 300, 0, 100};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  ASSERT_TRUE(Set8N1(h, 9600));
  EXPECT_EQ(Ask(h, "baud=115200\r", ">Ok\r"), ">Ok\r");
  ASSERT_TRUE(Set8N1(h, 115200));
  DCB dcb{};
  ASSERT_TRUE(GetCommState(h, &dcb));
  EXPECT_EQ(dcb.BaudRate, 115200u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(Ask(h, "gain\r", ">Ok\r"), "gain=1.50\r>Ok\r");
  // The port is held: a second open is refused.
  HANDLE second = OpenCom(sim::host::kFirstSimulatedCom);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Ask(h, "baud=9600\r", ">Ok\r"), ">Ok\r");  // back to power-on for later tests
  CloseHandle(h);
}

TEST(PortmirrorBoard, DualPortBoardMapsItsSecondPort) {
  // Board indexes 0, 1, 2: single-port board, dual-port board port 0 and 1.
  // The power-on rates of the cameras of the simulation file.
  constexpr DWORD kCameraBaud[] = {9600, 115200, 115200};
  for (int i = 0; i < 3; ++i) {
    HANDLE h = OpenCom(sim::host::kFirstSimulatedCom + i);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << i;
    COMMTIMEOUTS t{0, 0, 300, 0, 100};
    ASSERT_TRUE(SetCommTimeouts(h, &t));
    ASSERT_TRUE(Set8N1(h, kCameraBaud[i]));
    // An unknown command: every camera type answers it the same way.
    std::string reply = Ask(h, "nosuch\r", ">128\r");
    EXPECT_TRUE(reply.ends_with(">128\r")) << i << " " << reply;
    CloseHandle(h);
  }
}

// A stand-in for the board driver's control port: records the bytes it is
// given between busy queries and answers busy as told.
class StandInBoard : public kernel::DeviceObject {
 public:
  void Dispatch(std::shared_ptr<kernel::Request> r) override {
    std::lock_guard g(mutex);
    if (r->Major() != kernel::MajorFunction::DeviceControl) return r->Complete(kernel::STATUS_SUCCESS);
    switch (r->IoControlCode()) {
      case drivers::IOCTL_ZUNTARSEL_SERIAL_WRITE_BYTE: {
        void* in = nullptr;
        r->RetrieveInputBuffer(1, &in, nullptr);
        bytes.push_back(*static_cast<uint8_t*>(in));
        ++current;
        return r->Complete(kernel::STATUS_SUCCESS);
      }
      case drivers::IOCTL_ZUNTARSEL_SERIAL_GET_BUSY: {
        if (current) blocks.push_back(current);
        current = 0;
        void* out = nullptr;
        r->RetrieveOutputBuffer(4, &out, nullptr);
        uint32_t v = busy ? 1 : 0;
        std::memcpy(out, &v, 4);
        return r->Complete(kernel::STATUS_SUCCESS, 4);
      }
      case drivers::IOCTL_ZUNTARSEL_SERIAL_SET_BAUD_RATE: {
        void* in = nullptr;
        r->RetrieveInputBuffer(4, &in, nullptr);
        std::memcpy(&baud, in, 4);
        return r->Complete(kernel::STATUS_SUCCESS);
      }
    }
    r->Complete(kernel::STATUS_INVALID_DEVICE_REQUEST);
  }
  std::mutex mutex;
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> blocks;
  uint32_t current = 0, baud = 0;
  bool busy = false;
};

// A pair of its own (COM number 50, no board record) and a stand-in board.
class PortmirrorPair : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureDeviceHostStarted();
    static int instance = 0;
    std::string key = "SYSTEM\\Test\\Port" + std::to_string(instance++);
    ASSERT_EQ(SetMachineValue(key, "PortName", REG_SZ, "COM50", 6),
              ERROR_SUCCESS);
    ASSERT_TRUE(kernel::NT_SUCCESS(AddDevice(key, &pair)));
    h = OpenCom(50);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    RemoveDevice(pair);
  }
  void Link() {
    std::shared_ptr<kernel::File> f;
    ASSERT_TRUE(kernel::NT_SUCCESS(kernel::OpenFile(board, "", kernel::Mode::Kernel, 0, 3, &f)));
    LinkToFile(*pair, f);
  }
  // Hands bytes to the system device as the board driver does.
  void Deliver(const std::vector<uint8_t>& data) {
    std::shared_ptr<kernel::File> f;
    if (!sys) {
      ASSERT_TRUE(kernel::NT_SUCCESS(kernel::OpenFile(SystemDevice(*pair), "", kernel::Mode::Kernel, 0, 3, &sys)));
    }
    auto r = kernel::Request::Build(kernel::MajorFunction::Write, sys, kernel::Mode::Kernel, 0,
                                    data.data(), static_cast<uint32_t>(data.size()), nullptr, 0);
    kernel::IoCallDriver(*SystemDevice(*pair), r);
    ASSERT_TRUE(r->Wait(1000));
    ASSERT_EQ(r->FinalStatus(), kernel::STATUS_SUCCESS);
  }
  std::shared_ptr<DevicePair> pair;
  std::shared_ptr<StandInBoard> board = std::make_shared<StandInBoard>();
  std::shared_ptr<kernel::File> sys;
  HANDLE h = INVALID_HANDLE_VALUE;
};

// Removing the device takes its COM name and the counted port away at once;
// the program that still holds the port keeps a working handle until it
// closes it, and only then does the pair go.
TEST_F(PortmirrorPair, RemovedDeviceServesItsOpenFileUntilItCloses) {
  const uint32_t ports = SerialPortCount();
  std::weak_ptr<DevicePair> gone = pair;
  RemoveDevice(pair);
  pair.reset();
  EXPECT_EQ(SerialPortCount(), ports - 1);
  EXPECT_EQ(OpenCom(50), INVALID_HANDLE_VALUE) << "the COM name is deleted";
  EXPECT_FALSE(gone.expired()) << "the open file keeps the pair";
  DCB dcb{};
  ASSERT_TRUE(GetCommState(h, &dcb));
  EXPECT_EQ(dcb.BaudRate, 1200u);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(n, 1u);
  CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
  EXPECT_TRUE(gone.expired());
}

// Each pair takes the next device number for both its names, whatever its
// COM number; the COM number comes from "PortName", else "Identifier".
TEST_F(PortmirrorPair, NextPairTakesTheNextDeviceNumber) {
  ASSERT_EQ(SetMachineValue("SYSTEM\\Test\\Identified", "Identifier", REG_SZ, "COM57", 6), ERROR_SUCCESS);
  std::shared_ptr<DevicePair> next;
  ASSERT_TRUE(kernel::NT_SUCCESS(AddDevice("SYSTEM\\Test\\Identified", &next)));
  struct Remove {
    std::shared_ptr<DevicePair>& p;
    ~Remove() { RemoveDevice(p); }
  } remove{next};
  const uint32_t d = DeviceNumber(*pair) + 1;
  EXPECT_EQ(DeviceNumber(*next), d);
  EXPECT_EQ(ComNumber(*next), 57u);
  const std::string user = "\\Device\\QzPCIESerialUser" + std::to_string(d);
  EXPECT_EQ(kernel::IoLookupDeviceName(user), UserDevice(*next));
  EXPECT_EQ(kernel::IoLookupDeviceName("\\Device\\QzPCIESerialSys" + std::to_string(d)), SystemDevice(*next));
  EXPECT_EQ(kernel::IoResolveSymbolicLink("\\DosDevices\\COM57"), user);
  char port[16] = {};
  DWORD size = sizeof port;
  ASSERT_EQ(RegGetValueA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", user.c_str(), RRF_RT_REG_SZ, nullptr,
                         port, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(port, "COM57");
}

// A new open starts from the default settings with an empty input queue.
TEST_F(PortmirrorPair, ReopenedPortStartsFromTheDefaults) {
  ASSERT_TRUE(Set8N1(h, 921600));
  COMMTIMEOUTS t{5, 6, 7, 8, 9};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  Deliver({1, 2, 3});
  CloseHandle(h);
  h = OpenCom(50);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DCB dcb{};
  ASSERT_TRUE(GetCommState(h, &dcb));
  EXPECT_EQ(dcb.BaudRate, 1200u);
  COMMTIMEOUTS now{};
  ASSERT_TRUE(GetCommTimeouts(h, &now));
  EXPECT_EQ(now.ReadIntervalTimeout, 0u);
  EXPECT_EQ(now.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(now.ReadTotalTimeoutConstant, 100u);
  EXPECT_EQ(now.WriteTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(now.WriteTotalTimeoutConstant, 100u);
  DWORD errors = 0;
  COMSTAT st{};
  ASSERT_TRUE(ClearCommError(h, &errors, &st));
  EXPECT_EQ(st.cbInQue, 0u);
}

TEST_F(PortmirrorPair, WriteIsPacedInBlocks) {
  Link();
  ASSERT_TRUE(Set8N1(h, 921600));
  EXPECT_EQ(board->baud, 921600u);
  std::vector<uint8_t> data(600);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, data.data(), 600, &n, nullptr));
  EXPECT_EQ(n, 600u);
  EXPECT_EQ(board->blocks, (std::vector<uint32_t>{256, 256, 88}));
  EXPECT_EQ(board->bytes, data);
}

TEST_F(PortmirrorPair, UnlinkedPortTakesWritesAndBusyTransmitterStopsThem) {
  std::vector<uint8_t> data(300, 0x55);
  DWORD n = 99;
  // Unlinked: no camera behind the port; the write is taken whole, nothing is sent.
  EXPECT_TRUE(WriteFile(h, data.data(), 300, &n, nullptr));
  EXPECT_EQ(n, 300u);
  EXPECT_TRUE(board->bytes.empty());
  // Linked, but the transmitter stays busy: the first block went out.
  Link();
  board->busy = true;
  ASSERT_TRUE(Set8N1(h, 921600));
  EXPECT_FALSE(WriteFile(h, data.data(), 300, &n, nullptr));
  EXPECT_EQ(n, 256u);
  EXPECT_EQ(board->bytes.size(), 256u);
}

TEST_F(PortmirrorPair, ControlsAnswerAsTheTableSays) {
  struct Case {
    DWORD code;
    uint32_t in;
    bool ok;
  } cases[] = {
      {IOCTL_SERIAL_SET_BAUD_RATE, 384000, false},
      {IOCTL_SERIAL_SET_BAUD_RATE, 380400, true},
      {IOCTL_SERIAL_SET_BAUD_RATE, 0, false},
      {IOCTL_SERIAL_PURGE, 0xF, true},
      {IOCTL_SERIAL_SET_WAIT_MASK, 1, true},
      // Codes outside the table: success, no data.
      {CTL_CODE(FILE_DEVICE_SERIAL_PORT, 0x7E, METHOD_BUFFERED, FILE_ANY_ACCESS), 0, true},
      {0x22DEAD0, 0, true},
  };
  for (const Case& c : cases) {
    uint32_t in = c.in, out = 0xCDCDCDCD;
    DWORD n = 99;
    EXPECT_EQ(DeviceIoControl(h, c.code, &in, 4, &out, 4, &n, nullptr) != 0, c.ok)
        << std::hex << c.code << " " << c.in;
    if (c.ok) {
      EXPECT_EQ(n, 0u) << std::hex << c.code;
    }
  }
  SERIAL_TIMEOUTS bad{0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0};
  DWORD n = 0;
  EXPECT_FALSE(DeviceIoControl(h, IOCTL_SERIAL_SET_TIMEOUTS, &bad, sizeof bad, nullptr, 0, &n, nullptr));
  SERIAL_COMMPROP p{};
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_SERIAL_GET_PROPERTIES, nullptr, 0, &p, sizeof p, &n, nullptr));
  EXPECT_EQ(p.MaxRxQueue, kRingSize);
  EXPECT_EQ(p.SettableBaud, 0x10067800u);
  // Modem status of the user device follows the system device's RTS and DTR.
  auto sysSend = [&](uint32_t code) {
    std::shared_ptr<kernel::File> f;
    ASSERT_TRUE(kernel::NT_SUCCESS(kernel::OpenFile(SystemDevice(*pair), "", kernel::Mode::Kernel, 0, 3, &f)));
    auto r = kernel::Request::Build(kernel::MajorFunction::DeviceControl, f, kernel::Mode::Kernel,
                                    code, nullptr, 0, nullptr, 0);
    kernel::IoCallDriver(*SystemDevice(*pair), r);
    kernel::CloseFile(f);
  };
  sysSend(IOCTL_SERIAL_SET_RTS);
  uint32_t status = 0;
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_SERIAL_GET_MODEMSTATUS, nullptr, 0, &status, 4, &n, nullptr));
  EXPECT_EQ(status, 0x10u);
}

TEST_F(PortmirrorPair, ReadWithDefaultTimeoutsReturnsWhatArrived) {
  Deliver({1, 2, 3});
  uint8_t buf[10] = {};
  DWORD n = 0;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ReadFile(h, buf, 10, &n, nullptr));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(buf[2], 3);
  EXPECT_GE(elapsed, std::chrono::milliseconds(100));
  // Interval "return at once": nothing there, nothing waited for.
  COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
  ASSERT_TRUE(SetCommTimeouts(h, &t));
  ASSERT_TRUE(ReadFile(h, buf, 10, &n, nullptr));
  EXPECT_EQ(n, 0u);
}

TEST_F(PortmirrorPair, WaitOnMaskTakesRecordedEvents) {
  DWORD n = 0, word = 0;
  // No mask yet: a wait is refused instead of hanging.
  EXPECT_FALSE(DeviceIoControl(h, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, &word, 4, &n, nullptr));
  uint32_t mask = 0x1;  // a character received
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_SERIAL_SET_WAIT_MASK, &mask, 4, nullptr, 0, &n, nullptr));
  Deliver({7});
  ASSERT_TRUE(DeviceIoControl(h, IOCTL_SERIAL_WAIT_ON_MASK, nullptr, 0, &word, 4, &n, nullptr));
  EXPECT_EQ(word, 0x1u);
}

TEST_F(PortmirrorPair, FullRingKeepsUnreadInputAndReportsOverrun) {
  std::vector<uint8_t> first(kRingSize - 10, 0xAA), second(20, 0xBB);
  Deliver(first);
  Deliver(second);
  EXPECT_EQ(Overflow(*pair), 11u);  // one slot of the ring stays free
  DWORD errors = 0;
  COMSTAT st{};
  ASSERT_TRUE(ClearCommError(h, &errors, &st));
  EXPECT_EQ(errors & CE_RXOVER, CE_RXOVER);
  EXPECT_EQ(st.cbInQue, kRingSize - 1);
  ASSERT_TRUE(ClearCommError(h, &errors, &st));
  EXPECT_EQ(errors, 0u);  // reported once
  std::vector<uint8_t> got(kRingSize);
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(h, got.data(), kRingSize - 1, &n, nullptr));
  ASSERT_EQ(n, kRingSize - 1);
  EXPECT_EQ(got[0], 0xAA);  // the oldest input survived
  EXPECT_EQ(got[n - 1], 0xBB);
}

}  // namespace
