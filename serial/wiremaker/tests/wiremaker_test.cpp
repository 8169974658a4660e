// The vendor library over stand-in boards: board interfaces registered here
// answer the firmware-type request, channel records name COM numbers, and the
// COM ports are ptys whose master side the test plays. The port table is built
// once per process and every case runs in a process of its own, so each case
// sets up its boards before its first call.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#define CLSERIAL_VENDOR_LIBRARY
#include "drivers/tarsel_abi.h"
#include "serial/clserial.h"
#include "win32/comm.h"
#include "win32/registry.h"

namespace fs = std::filesystem;
using namespace win32;

namespace {

// The control channel of a stand-in board: answers its firmware type.
class ControlChannel : public FileObject {
 public:
  explicit ControlChannel(uint32_t type) : type_(type) {}
  NTSTATUS IoControl(DWORD code, const void*, DWORD, void* out, DWORD outLength, DWORD* returned,
                     OVERLAPPED*) override {
    *returned = 0;
    if (code != drivers::IOCTL_ZUNTARSEL_FIRMWARE_TYPE || outLength < 4)
      return static_cast<NTSTATUS>(0xC0000010);
    std::memcpy(out, &type_, 4);
    *returned = 4;
    return STATUS_SUCCESS;
  }

 private:
  uint32_t type_;
};

class StandInBoard : public DeviceInterfaceTarget {
 public:
  explicit StandInBoard(uint32_t type) : type_(type) {}
  OpenResult OpenInterface(std::string_view reference, const OpenRequest&) override {
    if (reference != drivers::ZUN_CL_CONTROL_MANAGER) return {nullptr, ERROR_FILE_NOT_FOUND};
    return {std::make_shared<ControlChannel>(type_)};
  }

 private:
  uint32_t type_;
};

struct Pty {
  int master = -1, slave = -1;
  std::string path;
  Pty() {
    char name[128];
    if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  void Send(const std::string& s) const { (void)!::write(master, s.data(), s.size()); }
  std::string Receive(size_t n) const {
    std::string out;
    while (out.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char buf[256];
      ssize_t r = ::read(master, buf, std::min(sizeof buf, n - out.size()));
      if (r <= 0) break;
      out.append(buf, size_t(r));
    }
    return out;
  }
  speed_t Speed() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return cfgetospeed(&t);
  }
};

class Wiremaker : public ::testing::Test {
 protected:
  void SetUp() override {
    // A registry and COM map of this case alone: cases run side by side.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(std::getenv("VORN_RUNTIME_DIR")) /
            (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("VORN_REGISTRY_FILE", (root_ / "registry.dat").c_str(), 1);
    setenv("VORN_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  }

  // A board interface; an empty location leaves the property absent.
  static void AddBoard(uint32_t firmwareType, const std::string& location = "PCI bus 1") {
    static int instance = 0;
    DeviceNodeId node = RegisterDeviceNode(
        {"Stand-in board", location, "TEST\\CL\\" + std::to_string(instance++), nullptr});
    RegisterDeviceInterface(node, drivers::GUID_DEVINTERFACE_ZUNTARSEL,
                            std::make_shared<StandInBoard>(firmwareType));
  }

  static void AddRecord(int channel, DWORD com) {
    const std::string key = "SOFTWARE\\MOLB\\Grabstudio\\PCIE" + std::to_string(channel);
    for (const char* name : {"ComSysNumber", "ComUserNumber"})
      ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_DWORD, &com, sizeof com),
                ERROR_SUCCESS);
  }

  static std::vector<std::string> Identifiers() {
    CLUINT32 n = 0;
    EXPECT_EQ(clGetNumSerialPorts(&n), CL_ERR_NO_ERR);
    std::vector<std::string> ids;
    for (CLUINT32 i = 0; i < n; ++i) {
      char id[32] = {};
      CLUINT32 size = sizeof id;
      EXPECT_EQ(clGetSerialPortIdentifier(i, id, &size), CL_ERR_NO_ERR);
      ids.push_back(id);
    }
    return ids;
  }

  fs::path root_;
};

// ---------------------------------------------------------------------------
// The port table: one port per board channel that has a record.

struct Layout {
  const char* name;
  std::vector<uint32_t> boards;          // firmware type of each board
  std::vector<std::pair<int, DWORD>> records;  // channel, COM number
  std::vector<std::string> ports;
  friend void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }
};

class PortTable : public Wiremaker, public ::testing::WithParamInterface<Layout> {};

TEST_P(PortTable, OnePortPerChannelWithARecord) {
  const Layout& l = GetParam();
  for (uint32_t type : l.boards) AddBoard(type);
  for (auto [channel, com] : l.records) AddRecord(channel, com);
  EXPECT_EQ(Identifiers(), l.ports);
  void* ref = nullptr;
  EXPECT_EQ(clSerialInit(static_cast<CLUINT32>(l.ports.size()), &ref), CL_ERR_INVALID_INDEX);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PortTable,
    ::testing::Values(
        Layout{"NoBoard", {}, {{0, 10}}, {}},
        Layout{"TwoChannelBoard", {1}, {{0, 21}, {1, 22}}, {"Port21", "Port22"}},
        Layout{"SecondRecordMissing", {1}, {{0, 21}}, {"Port21"}},
        Layout{"FirstRecordMissing", {1}, {{1, 22}}, {"Port22"}},
        Layout{"SingleThenDual", {0, 1}, {{0, 5}, {1, 6}, {2, 7}, {3, 8}},
               {"Port5", "Port6", "Port7"}},
        Layout{"NumbersOutOfRange", {1}, {{0, 0}, {1, 300}}, {"Port0", "Port300"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wiremaker, InterfaceWithoutLocationCountsOneChannel) {
  AddBoard(1, "");
  AddRecord(0, 31);
  AddRecord(1, 32);
  EXPECT_EQ(Identifiers(), std::vector<std::string>{"Port31"});
}

// A COM number outside 1..255 names no port: the open answers 1 and keeps
// nothing (no reference comes back, and the port is not taken).
TEST_F(Wiremaker, ComNumberOutOfRangeAnswersOneAndKeepsNothing) {
  AddBoard(1);
  AddRecord(0, 0);
  AddRecord(1, 256);
  for (CLUINT32 i = 0; i < 2; ++i) {
    void* ref = nullptr;
    EXPECT_EQ(clSerialInit(i, &ref), 1) << i;
    EXPECT_EQ(ref, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Text calls.

TEST_F(Wiremaker, TextCallsReportSizesAndRefuseMissingPointers) {
  AddBoard(0);
  AddRecord(0, 12);
  char text[32] = {};
  CLUINT32 size = 7, version = 0;
  EXPECT_EQ(clGetManufacturerInfo(text, &size, &version), CL_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(clGetManufacturerInfo(text, &size, &version), CL_ERR_NO_ERR);
  EXPECT_STREQ(text, "General");
  EXPECT_EQ(version, CL_DLL_VERSION_1_1);
  size = 32;
  EXPECT_EQ(clGetManufacturerInfo(nullptr, &size, &version), CL_ERR_INVALID_PTR);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(clGetManufacturerInfo(text, &size, nullptr), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clGetManufacturerInfo(text, nullptr, &version), CL_ERR_INVALID_PTR);

  size = 6;
  EXPECT_EQ(clGetSerialPortIdentifier(0, text, &size), CL_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(clGetSerialPortIdentifier(0, text, &size), CL_ERR_NO_ERR);
  EXPECT_STREQ(text, "Port12");
  EXPECT_EQ(clGetSerialPortIdentifier(1, text, &size), CL_ERR_INVALID_INDEX);
  EXPECT_EQ(clGetSerialPortIdentifier(0, text, nullptr), CL_ERR_INVALID_PTR);

  size = 17;
  EXPECT_EQ(clGetErrorText(-30004, text, &size), CL_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 18u);
  EXPECT_EQ(clGetErrorText(-30004, text, &size), CL_ERR_NO_ERR);
  EXPECT_STREQ(text, "Command is crash.");
  EXPECT_EQ(clGetErrorText(CL_ERR_TIMEOUT, text, &size), CL_ERR_ERROR_NOT_FOUND);
  EXPECT_EQ(clGetErrorText(-30004, nullptr, &size), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clGetErrorText(-30004, text, nullptr), CL_ERR_INVALID_PTR);

  // Port info: a short name buffer fails, yet both sizes are reported.
  char id[32] = {};
  CLUINT32 nameSize = 7, idSize = sizeof id;
  EXPECT_EQ(clGetPortInfo(0, text, &nameSize, id, &idSize, &version), CL_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(nameSize, 8u);
  EXPECT_EQ(idSize, 7u);
  EXPECT_EQ(clGetPortInfo(0, text, &nameSize, id, &idSize, &version), CL_ERR_NO_ERR);
  EXPECT_STREQ(id, "Port12");
  EXPECT_EQ(clGetPortInfo(1, text, &nameSize, id, &idSize, &version), CL_ERR_INVALID_INDEX);
  CLUINT32 count = 0;
  EXPECT_EQ(clGetNumSerialPorts(nullptr), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clGetNumSerialPorts(&count), CL_ERR_NO_ERR);
  EXPECT_EQ(count, 1u);
}

// ---------------------------------------------------------------------------
// Serial I/O on an open port (COM 40, a pty).

class OpenPort : public Wiremaker {
 protected:
  void SetUp() override {
    Wiremaker::SetUp();
    ASSERT_FALSE(pty_.path.empty());
    ASSERT_TRUE(MapComPort(40, pty_.path));
    AddBoard(0);
    AddRecord(0, 40);
    ASSERT_EQ(clSerialInit(0, &ref_), CL_ERR_NO_ERR);
    ASSERT_NE(ref_, nullptr);
  }
  void TearDown() override { clSerialClose(ref_); }

  CLINT32 Read(std::string* out, CLUINT32 want, CLUINT32 timeout) {
    std::vector<char> buf(want);
    CLUINT32 n = want;
    CLINT32 r = clSerialRead(ref_, buf.data(), &n, timeout);
    out->assign(buf.data(), n);
    return r;
  }

  Pty pty_;
  void* ref_ = nullptr;
};

TEST_F(OpenPort, OpensAt9600AndMovesBytesBothWays) {
  EXPECT_EQ(pty_.Speed(), B9600);
  char cmd[] = "gain\r";
  CLUINT32 n = 5;
  EXPECT_EQ(clSerialWrite(ref_, cmd, &n, 100), CL_ERR_NO_ERR);
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(pty_.Receive(5), "gain\r");

  pty_.Send(">Ok\r");
  CLUINT32 avail = 0;
  for (int i = 0; i < 100 && avail < 4; ++i) {
    ASSERT_EQ(clGetNumBytesAvail(ref_, &avail), CL_ERR_NO_ERR);
    if (avail < 4) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(avail, 4u);
  std::string got;
  EXPECT_EQ(Read(&got, 4, 500), CL_ERR_NO_ERR);
  EXPECT_EQ(got, ">Ok\r");
  EXPECT_EQ(clFlushPort(ref_), CL_ERR_NO_ERR);

  // The port is held: a second open of the same index fails.
  void* second = nullptr;
  EXPECT_EQ(clSerialInit(0, &second), CL_ERR_PORT_IN_USE);
  EXPECT_EQ(clSerialInit(0, nullptr), CL_ERR_INVALID_PTR);
}

TEST_F(OpenPort, ShortReadsReportTheTimeOutWithTheBytesRead) {
  std::string got;
  pty_.Send("abc");
  EXPECT_EQ(Read(&got, 8, 200), CL_ERR_TIMEOUT);
  EXPECT_EQ(got, "abc");
  pty_.Send("x");
  EXPECT_EQ(Read(&got, 1, 0), CL_ERR_TIMEOUT);  // time-out 0 never touches the port
  EXPECT_EQ(got, "");
  EXPECT_EQ(Read(&got, 1, 500), CL_ERR_NO_ERR);
  EXPECT_EQ(got, "x");
}

// Every round of a read waits up to the whole time-out: a reply whose bytes
// trickle in, each well within the time-out of the one before, is read
// whole, although it takes longer than one time-out in all.
TEST_F(OpenPort, TrickleIsReadWholeAsEachRoundWaitsTheTimeOut) {
  static constexpr int kBytes = 12, kGapMs = 200, kTimeOutMs = 2000;
  std::thread peer([this] {
    for (int i = 0; i < kBytes; ++i) {
      pty_.Send("z");
      std::this_thread::sleep_for(std::chrono::milliseconds(kGapMs));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  std::string got;
  EXPECT_EQ(Read(&got, kBytes, kTimeOutMs), CL_ERR_NO_ERR);
  EXPECT_EQ(got, std::string(kBytes, 'z'));
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kTimeOutMs));
  peer.join();
}

// A write that the time-out cuts short is no error: the count says what went out.
TEST_F(OpenPort, WriteCutShortAnswersZeroWithTheCountWritten) {
  std::vector<char> big(1 << 20, 'w');  // far more than the pty takes unread
  CLUINT32 n = static_cast<CLUINT32>(big.size());
  EXPECT_EQ(clSerialWrite(ref_, big.data(), &n, 50), CL_ERR_NO_ERR);
  EXPECT_GT(n, 0u);
  EXPECT_LT(n, big.size());
  n = 1;
  EXPECT_EQ(clSerialWrite(ref_, big.data(), &n, 0), CL_ERR_TIMEOUT);
}

TEST_F(OpenPort, BaudRateCodes) {
  CLUINT32 mask = 0;
  EXPECT_EQ(clGetSupportedBaudRates(ref_, &mask), CL_ERR_NO_ERR);
  EXPECT_EQ(mask, 127u);
  EXPECT_EQ(clGetSupportedBaudRates(ref_, nullptr), CL_ERR_INVALID_PTR);
  struct Case {
    CLUINT32 code;
    CLINT32 result;
    speed_t speed;
  };
  const Case cases[] = {{CL_BAUDRATE_115200, CL_ERR_NO_ERR, B115200},
                        {CL_BAUDRATE_921600, CL_ERR_NO_ERR, B921600},
                        {3, CL_ERR_BAUD_RATE_NOT_SUPPORTED, B921600},
                        {256, CL_ERR_BAUD_RATE_NOT_SUPPORTED, B921600},
                        {CL_BAUDRATE_19200, CL_ERR_NO_ERR, B19200}};
  for (const Case& c : cases) {
    EXPECT_EQ(clSetBaudRate(ref_, c.code), c.result) << c.code;
    EXPECT_EQ(pty_.Speed(), c.speed) << c.code;
  }
}

TEST_F(OpenPort, ClosedAndUnknownReferences) {
  clSerialClose(ref_);
  clSerialClose(ref_);  // closing twice does nothing
  char buf[4];
  CLUINT32 n = 4, mask = 0;
  EXPECT_EQ(clSerialRead(ref_, buf, &n, 10), CL_ERR_INVALID_REFERENCE);
  EXPECT_EQ(clSerialWrite(ref_, buf, &n, 10), CL_ERR_INVALID_REFERENCE);
  EXPECT_EQ(clFlushPort(ref_), CL_ERR_INVALID_REFERENCE);
  EXPECT_EQ(clGetNumBytesAvail(ref_, &n), CL_ERR_INVALID_REFERENCE);
  EXPECT_EQ(clGetSupportedBaudRates(ref_, &mask), CL_ERR_INVALID_REFERENCE);
  EXPECT_EQ(clSetBaudRate(ref_, CL_BAUDRATE_9600), CL_ERR_INVALID_REFERENCE);

  int stranger = 0;
  EXPECT_EQ(clSerialRead(&stranger, buf, &n, 10), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clSerialWrite(&stranger, buf, &n, 10), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clFlushPort(&stranger), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clGetNumBytesAvail(&stranger, &n), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clGetSupportedBaudRates(&stranger, &mask), CL_ERR_INVALID_PTR);
  EXPECT_EQ(clSetBaudRate(&stranger, CL_BAUDRATE_9600), CL_ERR_INVALID_PTR);
  clSerialClose(&stranger);

  // The port is free again for a new reference.
  void* again = nullptr;
  ASSERT_EQ(clSerialInit(0, &again), CL_ERR_NO_ERR);
  EXPECT_NE(again, ref_);
  ref_ = again;
}

// A close from another thread waits for a read in progress instead of
// closing the handle under it; the table is built once under concurrent
// first calls.
TEST_F(Wiremaker, ConcurrentFirstCallsAndCloseDuringRead) {
  Pty pty;
  ASSERT_TRUE(MapComPort(41, pty.path));
  AddBoard(0);
  AddRecord(0, 41);
  std::vector<std::thread> callers;
  std::vector<CLUINT32> counts(8);
  for (auto& c : counts) callers.emplace_back([&c] { clGetNumSerialPorts(&c); });
  for (auto& t : callers) t.join();
  for (CLUINT32 c : counts) EXPECT_EQ(c, 1u);

  void* ref = nullptr;
  ASSERT_EQ(clSerialInit(0, &ref), CL_ERR_NO_ERR);
  CLINT32 result = 0;
  CLUINT32 n = 4;
  char buf[4];
  std::thread reader([&] { result = clSerialRead(ref, buf, &n, 300); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  clSerialClose(ref);
  reader.join();
  EXPECT_TRUE(result == CL_ERR_TIMEOUT || result == CL_ERR_INVALID_REFERENCE) << result;
  EXPECT_EQ(clSerialRead(ref, buf, &n, 10), CL_ERR_INVALID_REFERENCE);
}

}  // namespace
