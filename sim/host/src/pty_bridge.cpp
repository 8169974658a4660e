/*
 * Carries bytes between a serial device of the user-mode layer and a pseudo-terminal that programs
 * reach through a symbolic link. The constructor takes the link's lock, prepares the terminal and
 * starts a thread. That thread holds the device open while a program has the slave open, copies
 * the terminal's line settings to it and moves data both ways. The open file and the remembered
 * settings have no mutex: the thread alone uses them until the destructor has joined it.
 */
#include "pty_bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "win32/comm.h"

namespace sim::host {

namespace {
using namespace kernel;

struct SpeedRow {
  speed_t code;
  uint32_t baud;
};
constexpr SpeedRow kSpeeds[] = {
    {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
    {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
    {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};
// A speed outside the table gives 0, which FollowSettings takes as "leave the device's rate
// alone".
uint32_t BaudOf(speed_t code) {
  for (const SpeedRow& r : kSpeeds)
    if (r.code == code) return r.baud;
  return 0;
}
}  // namespace

PtyBridge::PtyBridge(std::shared_ptr<DeviceObject> userDevice, const std::string& linkPath)
    : device_(std::move(userDevice)), link_(linkPath) {
  // Every process runs its own device host: the first one to hold the lock
  // serves the link, so it stays put while that process lives.
  lock_ = ::open((link_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without the lock no terminal or thread is made, and the link stays with its present owner.
  if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) return;
  int m = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return;
  if (::grantpt(m) != 0 || ::unlockpt(m) != 0) {
    ::close(m);
    return;
  }
  std::string slave = ::ptsname(m);
  // Raw by default; the slave's settings are what the master's mode calls see.
  termios t{};
  ::tcgetattr(m, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(m, TCSANOW, &t);
  // Open and close the slave once so the master reports "no program" (hang-up).
  int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (s >= 0) ::close(s);
  master_ = m;
  // The link is built under a second name and renamed over the old one, because symlink fails on
  // an existing name and rename replaces it in one step.
  std::string temp = link_ + ".new";
  ::unlink(temp.c_str());
  if (::symlink(slave.c_str(), temp.c_str()) == 0) ::rename(temp.c_str(), link_.c_str());
  thread_ = std::thread([this] { Serve(); });
}

// The thread is joined before Close, as both use file_. The link goes before the lock is released;
// the other way round, a new owner's link could be deleted.
PtyBridge::~PtyBridge() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  Close();
  if (master_ >= 0) {
    ::unlink(link_.c_str());
    ::close(master_);
  }
  if (lock_ >= 0) ::close(lock_);
}

// Needs file_ from a successful Open. A pending request is waited for without limit, and `count`
// is filled in on failure too.
NTSTATUS PtyBridge::Send(MajorFunction major, uint32_t code, const void* in, uint32_t inLength,
                         void* out, uint32_t outLength, uint32_t* count) {
  auto r = Request::Build(major, file_, Mode::User, code, in, inLength, out, outLength,
                          device_->ReadWriteBuffering());
  if (IoCallDriver(*device_, r) == STATUS_PENDING) r->Wait(win32::INFINITE);
  if (count) *count = static_cast<uint32_t>(r->Information());
  return r->FinalStatus();
}

bool PtyBridge::Open() {
  if (file_) return true;
  if (!NT_SUCCESS(OpenFile(device_, "", Mode::User, win32::GENERIC_READ | win32::GENERIC_WRITE, 0,
                           &file_))) {
    file_.reset();
    return false;  // another program holds the COM port
  }
  // Reads return at once with what is there: the bridge polls.
  win32::SERIAL_TIMEOUTS t{0xFFFFFFFF, 0, 0, 0, 0};
  Send(MajorFunction::DeviceControl, win32::IOCTL_SERIAL_SET_TIMEOUTS, &t, sizeof t, nullptr, 0,
       nullptr);
  // Zero matches no real setting, so the next FollowSettings sends both rate and line format to
  // the newly opened device.
  baud_ = line_ = 0;
  return true;
}

void PtyBridge::Close() {
  if (!file_) return;
  CloseFile(file_);
  file_.reset();
}

void PtyBridge::FollowSettings() {
  termios t{};
  if (::tcgetattr(master_, &t) != 0) return;
  uint32_t baud = BaudOf(::cfgetospeed(&t));
  if (baud && baud != baud_) {
    win32::SERIAL_BAUD_RATE b{baud};
    Send(MajorFunction::DeviceControl, win32::IOCTL_SERIAL_SET_BAUD_RATE, &b, sizeof b, nullptr, 0,
         nullptr);
    baud_ = baud;
  }
  static constexpr uint8_t kBits[] = {5, 6, 7, 8};
  win32::SERIAL_LINE_CONTROL lc{
      static_cast<uint8_t>((t.c_cflag & CSTOPB) ? win32::TWOSTOPBITS : win32::ONESTOPBIT),
      static_cast<uint8_t>(!(t.c_cflag & PARENB) ? win32::NOPARITY
                           : (t.c_cflag & PARODD) ? win32::ODDPARITY
                                                  : win32::EVENPARITY),
      kBits[(t.c_cflag & CSIZE) == CS5 ? 0 : (t.c_cflag & CSIZE) == CS6 ? 1 : (t.c_cflag & CSIZE) == CS7 ? 2 : 3]};
  // Packs the format into one number to compare: 8 bits, no parity, one stop bit gives 0x1000008;
  // 7 bits, even, two stop bits gives 0x1020207.
  uint32_t line = 0x1000000u | lc.StopBits << 16 | lc.Parity << 8 | lc.WordLength;
  if (line != line_) {
    Send(MajorFunction::DeviceControl, win32::IOCTL_SERIAL_SET_LINE_CONTROL, &lc, sizeof lc,
         nullptr, 0, nullptr);
    line_ = line;
  }
}

void PtyBridge::Serve() {
  uint8_t buf[4096];
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    // Only the terminal wakes this poll, so its 10 ms limit also sets how often the device is
    // read.
    int n = ::poll(&p, 1, 10);
    if (n > 0 && (p.revents & POLLHUP)) {
      Close();  // the program left: free the COM port for others
      // A hang-up makes poll return at once; without the pause the loop would spin.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (!Open()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // Settings go first, so that the bytes read below are sent at the rate the program chose.
    FollowSettings();
    if (n > 0 && (p.revents & POLLIN)) {
      ssize_t got = ::read(master_, buf, sizeof buf);
      if (got > 0)
        Send(MajorFunction::Write, 0, buf, static_cast<uint32_t>(got), nullptr, 0, nullptr);
    }
    uint32_t count = 0;
    if (NT_SUCCESS(Send(MajorFunction::Read, 0, nullptr, 0, buf, sizeof buf, &count)) && count) {
      // A write may take only part: of 100 bytes, 60 taken leaves `off` at 60 and the next pass
      // offers 40.
      for (uint32_t off = 0; off < count;) {
        ssize_t w = ::write(master_, buf + off, count - off);
        if (w <= 0) break;
        off += static_cast<uint32_t>(w);
      }
    }
  }
}

}  // namespace sim::host
