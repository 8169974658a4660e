/*
 * Puts a SerialPeer behind a pseudo-terminal, so that a program can open it like a serial port.
 * The constructor points the peer's transmit callback at the master end and starts the thread
 * last; Serve carries bytes the other way, first telling the peer the terminal's rate if it has
 * changed.
 */
#include <sim/pty_line.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace sim {
namespace {

uint32_t SpeedToBaud(speed_t speed) {
  static constexpr struct { speed_t speed; uint32_t baud; } kTable[] = {
      {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},   {B57600, 57600},
      {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
  };
  for (const auto& e : kTable)
    if (e.speed == speed) return e.baud;
  return 1;  // a rate no camera runs at: nothing it receives makes sense
}

}  // namespace

PtyLine::PtyLine(SerialPeer& peer) : peer_(peer) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("cannot create a pty");
  const char* name = ptsname(master_);
  if (!name) throw std::runtime_error("pty has no slave");
  slave_path_ = name;
  // Kept open so that the master sees no hang-up when a client closes its end; poll would then
  // return at once and Serve would spin.
  slave_ = open(name, O_RDWR | O_NOCTTY);
  if (slave_ < 0) throw std::runtime_error("cannot open the pty slave");
  termios t{};
  tcgetattr(slave_, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  tcsetattr(slave_, TCSANOW, &t);
  peer_.SetTransmit([this](const uint8_t* data, size_t length) {
    while (length > 0) {
      ssize_t n = write(master_, data, length);
      if (n <= 0) return;
      data += n;
      length -= static_cast<size_t>(n);
    }
  });
  thread_ = std::thread([this] { Serve(); });
}

PtyLine::~PtyLine() {
  stop_ = true;
  // The thread uses the peer and the master, so it must end first; the 20 ms poll limit lets it
  // notice the flag.
  thread_.join();
  peer_.SetTransmit(nullptr);
  close(slave_);
  close(master_);
}

void PtyLine::Serve() {
  // SpeedToBaud never gives 0, so the first bytes read always set the rate.
  uint32_t baud = 0;
  uint8_t buffer[512];
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) continue;
    termios t{};
    if (tcgetattr(master_, &t) == 0) {
      uint32_t now = SpeedToBaud(cfgetospeed(&t));
      if (now != baud) peer_.SetBaudRate(baud = now);
    }
    peer_.Receive(buffer, static_cast<size_t>(n));
  }
}

}  // namespace sim
