#include "win32/comm.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace win32 {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A pty whose slave is mapped to a COM number of its own (the tests of this
// binary run side by side); the test talks through the master.
class ComPort : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    ASSERT_EQ(::openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    number_ = 100 + int(::getpid() % 800);
    name_ = "COM" + std::to_string(number_);
    ASSERT_TRUE(MapComPort(number_, name));
    port_ = CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port_, INVALID_HANDLE_VALUE) << GetLastError();
  }
  void TearDown() override {
    if (port_ != INVALID_HANDLE_VALUE) CloseHandle(port_);
    UnmapComPort(number_);
    ::close(master_);
    ::close(slave_);
  }
  void PeerWrite(const std::string& s) { ASSERT_EQ(::write(master_, s.data(), s.size()), ssize_t(s.size())); }
  std::string PeerRead(size_t n) {
    std::string out;
    while (out.size() < n) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char buf[256];
      ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
      if (r <= 0) break;
      out.append(buf, size_t(r));
    }
    return out;
  }
  // The pty hands bytes over asynchronously; tests that time a read start
  // it once the reply has fully arrived.
  void WaitInQueue(DWORD n) {
    COMSTAT st;
    for (int i = 0; i < 2000; ++i) {
      ASSERT_TRUE(ClearCommError(port_, nullptr, &st));
      if (st.cbInQue >= n) return;
      Sleep(1);
    }
    FAIL() << "bytes did not arrive";
  }
  std::string Read(DWORD n) {
    std::string buf(n, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(port_, buf.data(), n, &got, nullptr)) << GetLastError();
    buf.resize(got);
    return buf;
  }
  void SetTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
    COMMTIMEOUTS t{interval, multiplier, constant, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port_, &t));
  }

  int master_ = -1, slave_ = -1;
  int number_ = 0;
  std::string name_;
  HANDLE port_ = INVALID_HANDLE_VALUE;
};

TEST_F(ComPort, StateReachesTheTtyAndComesBack) {
  DCB dcb;
  ASSERT_TRUE(GetCommState(port_, &dcb));
  dcb.BaudRate = CBR_115200;
  dcb.ByteSize = 7;
  dcb.Parity = EVENPARITY;
  dcb.StopBits = TWOSTOPBITS;
  ASSERT_TRUE(SetCommState(port_, &dcb));
  termios t;
  ASSERT_EQ(::tcgetattr(slave_, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
  // A pty keeps 8 data bits without parity whatever is set; the stop bits
  // reach it, and the port reports what was set.
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  DCB back;
  ASSERT_TRUE(GetCommState(port_, &back));
  EXPECT_EQ(back.BaudRate, 115200u);
  EXPECT_EQ(back.ByteSize, 7);
  EXPECT_EQ(back.Parity, EVENPARITY);
  EXPECT_EQ(back.StopBits, TWOSTOPBITS);
  EXPECT_EQ(back.fBinary, 1u);

  // A rate outside the classic list, through its control code as a vendor
  // library sets it.
  SERIAL_BAUD_RATE rate{460800};
  DWORD returned;
  EXPECT_TRUE(DeviceIoControl(port_, IOCTL_SERIAL_SET_BAUD_RATE, &rate, sizeof rate, nullptr, 0, &returned, nullptr));
  ASSERT_TRUE(GetCommState(port_, &back));
  EXPECT_EQ(back.BaudRate, 460800u);

  struct Bad {
    BYTE byteSize, parity, stopBits;
  } bad[] = {{4, NOPARITY, ONESTOPBIT}, {9, NOPARITY, ONESTOPBIT}, {8, 5, ONESTOPBIT},
             {8, NOPARITY, ONE5STOPBITS}, {5, NOPARITY, TWOSTOPBITS}};
  for (const auto& b : bad) {
    DCB d = back;
    d.ByteSize = b.byteSize;
    d.Parity = b.parity;
    d.StopBits = b.stopBits;
    EXPECT_FALSE(SetCommState(port_, &d)) << int(b.byteSize) << int(b.parity) << int(b.stopBits);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST_F(ComPort, ExchangesBytesBothWays) {
  SetTimeouts(0, 0, 2000);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(port_, "ping\r", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  EXPECT_TRUE(FlushFileBuffers(port_));
  EXPECT_EQ(PeerRead(5), "ping\r");  // raw: no translation of CR
  PeerWrite(std::string("pong\n\0\x13", 7));
  EXPECT_EQ(Read(7), std::string("pong\n\0\x13", 7));
}

TEST_F(ComPort, QueueStatusAndPurge) {
  PeerWrite("abc");
  WaitInQueue(3);
  COMSTAT st;
  DWORD errors = 99;
  ASSERT_TRUE(ClearCommError(port_, &errors, &st));
  EXPECT_EQ(st.cbInQue, 3u);
  EXPECT_EQ(errors, 0u);
  ASSERT_TRUE(PurgeComm(port_, PURGE_RXCLEAR | PURGE_TXCLEAR));
  ASSERT_TRUE(ClearCommError(port_, &errors, &st));
  EXPECT_EQ(st.cbInQue, 0u);
  EXPECT_FALSE(PurgeComm(port_, 0x100));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SetupComm(port_, 4096, 4096));
  EXPECT_TRUE(EscapeCommFunction(port_, SETDTR));  // a pty has no modem lines: no error
  EXPECT_FALSE(EscapeCommFunction(port_, 77));
}

TEST_F(ComPort, ReadTimeoutsFollowTheirRules) {
  // Interval and multiplier MAXDWORD with both totals 0 is immediate.
  SetTimeouts(MAXDWORD, 0, 0);
  auto start = Clock::now();
  EXPECT_EQ(Read(8), "");
  EXPECT_LT(MsSince(start), 500);

  // Total time-out: a short reply ends the read when the total elapses.
  SetTimeouts(0, 0, 60);
  PeerWrite("abc");
  WaitInQueue(3);
  start = Clock::now();
  EXPECT_EQ(Read(8), "abc");
  EXPECT_GE(MsSince(start), 55);

  // The multiplier counts per requested byte.
  SetTimeouts(0, 10, 0);
  start = Clock::now();
  EXPECT_EQ(Read(6), "");
  EXPECT_GE(MsSince(start), 55);

  // Interval: the read ends once the line is quiet after the first byte,
  // long before its total.
  SetTimeouts(30, 0, 10000);
  PeerWrite("xyz");
  WaitInQueue(3);
  start = Clock::now();
  EXPECT_EQ(Read(8), "xyz");
  EXPECT_LT(MsSince(start), 5000);

  // "Any byte" mode: waits for the first byte, returns with what came.
  SetTimeouts(MAXDWORD, MAXDWORD, 10000);
  std::thread late([&] {
    Sleep(30);
    PeerWrite("k");
  });
  start = Clock::now();
  EXPECT_EQ(Read(8), "k");
  auto took = MsSince(start);
  late.join();
  EXPECT_GE(took, 25);
  EXPECT_LT(took, 5000);

  COMMTIMEOUTS invalid{MAXDWORD, MAXDWORD, MAXDWORD, 0, 0};
  EXPECT_FALSE(SetCommTimeouts(port_, &invalid));
  COMMTIMEOUTS back;
  ASSERT_TRUE(GetCommTimeouts(port_, &back));
  EXPECT_EQ(back.ReadTotalTimeoutMultiplier, MAXDWORD);
  EXPECT_EQ(back.ReadTotalTimeoutConstant, 10000u);  // the rejected set changed nothing
}

TEST_F(ComPort, PurgeAbortsABlockedRead) {
  SetTimeouts(0, 0, 0);  // wait for the whole count
  std::atomic<bool> done{false};
  std::thread purger([&] {
    while (!done) {  // until the read has surely started and ended
      Sleep(10);
      PurgeComm(port_, PURGE_RXABORT);
    }
  });
  char buf[4];
  DWORD got = 0;
  EXPECT_FALSE(ReadFile(port_, buf, 4, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  done = true;
  purger.join();
}

TEST_F(ComPort, AHeldPortIsRefusedAndFreedByClose) {
  for (std::string name : {name_, "\\\\.\\" + name_, "com" + std::to_string(number_)}) {
    EXPECT_EQ(CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name;
  }
  // Another process is refused too.
  pid_t child = ::fork();
  if (child == 0) {
    HANDLE h = CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ::_exit(h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  CloseHandle(port_);
  port_ = CreateFileA(("\\\\.\\" + name_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(port_, INVALID_HANDLE_VALUE);
}

TEST(ComPortNames, ParseAndMissingPorts) {
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"COM1", 1},     {"com12", 12},  {"\\\\.\\COM255", 255}, {"COM3:", 3},
               {"COM0", 0},     {"COM", 0},     {"COMX", 0},           {"COM012", 0},
               {"XCOM1", 0},    {"\\\\.\\", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseComPortName(c.name), c.number) << c.name;
  UnmapComPort(41);
  EXPECT_EQ(CreateFileA("COM41", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A map entry that names a device which is gone.
  ASSERT_TRUE(MapComPort(41, "/dev/pts/does-not-exist"));
  EXPECT_EQ(CreateFileA("COM41", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  UnmapComPort(41);
}

}  // namespace
}  // namespace win32
