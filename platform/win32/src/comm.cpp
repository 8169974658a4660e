/*
 * Serves Windows COM ports from Unix ttys and supplies the Win32 comm calls on top of them. A port
 * number resolves through a directory of links or one-line text files to a tty path; the namespace
 * opens that path, takes it exclusively and wraps it in a port object. The comm functions near the
 * end translate Win32 structures into IOCTL_SERIAL requests, which the port object turns into
 * termios and modem-line changes. Transfers poll a non-blocking descriptor and apply the Windows
 * timeout rules themselves. A counter raised by cancel, purge and close stops running transfers,
 * and a mutex guards the settings kept for later queries.
 */
#include "win32/comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "fs_util.h"

namespace win32 {

// The pair handles rates that kRates does not list: SetSpeed and GetSpeed call them after the
// table lookup fails, and a false return becomes an error status there.
bool SetTtySpeed(int fd, unsigned baud);
bool GetTtySpeed(int fd, unsigned* baud);

namespace {

// The casts turn these 32-bit patterns into negative numbers, and callers test failure as s < 0.
// STATUS_TIMEOUT is positive, so a write that times out does not count as a failure in such a
// test.
constexpr NTSTATUS kInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kBufferTooSmall = static_cast<NTSTATUS>(0xC0000023);
constexpr NTSTATUS kInvalidRequest = static_cast<NTSTATUS>(0xC0000010);
constexpr NTSTATUS kCancelled = static_cast<NTSTATUS>(0xC0000120);
constexpr NTSTATUS kDeviceError = static_cast<NTSTATUS>(0xC0000185);

using Clock = std::chrono::steady_clock;

// A COM port on a tty or pty, held exclusively (flock and TIOCEXCL) while
// its handle is open.
class TtyPort : public FileObject {
 public:
  // Takes over a descriptor that is already locked and non-blocking; MakeRaw must succeed before
  // the port is handed out, since DoRead depends on the modes it sets.
  explicit TtyPort(UniqueFd fd) : fd_(std::move(fd)) {}

  // DoRead sets the byte count on every path, so Finish can pass it on for failures as well as
  // successes.
  NTSTATUS Read(void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* ov) override {
    NTSTATUS s = DoRead(static_cast<char*>(buffer), length, transferred);
    return Finish(ov, s, *transferred);
  }
  NTSTATUS Write(const void* buffer, DWORD length, DWORD* transferred, OVERLAPPED* ov) override {
    NTSTATUS s = DoWrite(static_cast<const char*>(buffer), length, transferred);
    return Finish(ov, s, *transferred);
  }
  // The count is cleared first because Control touches it only through Out, and requests without
  // output must report 0 bytes.
  NTSTATUS IoControl(DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength,
                     DWORD* returned, OVERLAPPED* ov) override {
    *returned = 0;
    NTSTATUS s = Control(code, in, inLength, out, outLength, returned);
    return Finish(ov, s, *returned);
  }
  NTSTATUS Flush() override {
    // The condition groups as (drained or ENOTTY) ? success : error, so a descriptor without
    // terminal drain support counts as flushed.
    return ::tcdrain(fd_.Get()) == 0 || errno == ENOTTY ? STATUS_SUCCESS : kDeviceError;
  }
  // Raising the counter makes each transfer that started before this moment see a different
  // generation in WaitFor and return kCancelled. Transfers that start later read the new value and
  // are not affected.
  void CancelPending() override { abort_.fetch_add(1); }
  // The flock belongs to the open file description, which lives until the descriptor is closed. A
  // reader on another thread can delay that close, so the lock and the exclusive mode are dropped
  // explicitly here.
  void OnLastHandleClosed() override {
    // Free the port for the next open at once, even while a reader on
    // another thread still holds the object.
    abort_.fetch_add(1);
    ::ioctl(fd_.Get(), TIOCNXCL);
    ::flock(fd_.Get(), LOCK_UN);
  }

  // Raw 8N1 without echo or line processing; the current rate stays.
  bool MakeRaw() {
    struct termios t;
    if (::tcgetattr(fd_.Get(), &t) != 0) return false;
    // The speeds are saved before the mode change and put back after it, so opening a port does
    // not alter its rate.
    speed_t in = cfgetispeed(&t), out = cfgetospeed(&t);
    ::cfmakeraw(&t);
    // CLOCAL makes the tty ignore the carrier line, so a device that never raises it still works;
    // CREAD enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    // These must follow cfmakeraw, which sets VMIN to 1. With both at 0 a read returns at once
    // with whatever is there, and the waiting is left to DoRead and WaitFor.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, in);
    cfsetospeed(&t, out);
    return ::tcsetattr(fd_.Get(), TCSANOW, &t) == 0;
  }

 private:
  // Every request ends here, so the OVERLAPPED and the direct return value carry the same status
  // and count.
  static NTSTATUS Finish(OVERLAPPED* ov, NTSTATUS s, DWORD n) {
    // Requests complete before they return; an overlapped caller finds the
    // result in its OVERLAPPED at once.
    if (ov) Complete(ov, s, n);
    return s;
  }

  SERIAL_TIMEOUTS Timeouts() {
    // Returns a copy, so a transfer works with one consistent set of timeouts even if they are
    // changed while it runs.
    std::lock_guard g(lock_);
    return timeouts_;
  }

  // Waits for the descriptor (or the time given), in slices so that a
  // purge, CancelIo or close ends the wait.
  enum class Wait { kReady, kAborted, kHungUp };
  // Returns kReady both when the descriptor is ready and when the time is up. The callers
  // therefore retry the transfer once more and check the clock themselves, which picks up bytes
  // that arrived at the last moment. With forever set, until is not looked at.
  Wait WaitFor(short events, Clock::time_point until, bool forever, unsigned generation) {
    for (;;) {
      if (abort_.load() != generation) return Wait::kAborted;
      auto now = Clock::now();
      if (!forever && now >= until) return Wait::kReady;
      // In milliseconds: poll is not woken by the counter, so this bounds how long a cancel or
      // close can go unnoticed.
      int slice = 20;
      if (!forever) {
        // The cast drops the fraction, so 1 is added: with 7.3 ms left it gives 7 + 1 = 8. Without
        // it the last fraction of a millisecond would become poll(0) in a busy loop.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        slice = static_cast<int>(std::min<long long>(slice, left));
      }
      pollfd p{fd_.Get(), events, 0};
      int r = ::poll(&p, 1, slice);
      // EINTR falls through to the next round, where the counter and the clock are checked again.
      if (r < 0 && errno != EINTR) return Wait::kHungUp;
      if (r > 0) {
        if (abort_.load() != generation) return Wait::kAborted;
        // The requested event is tested before the hang-up, so data still buffered on a line that
        // has hung up is read first.
        if (p.revents & events) return Wait::kReady;
        return Wait::kHungUp;  // POLLHUP or POLLERR alone
      }
    }
  }

  // Reads until the buffer is full or the Windows timeout rules end the request. A timeout is a
  // success with the bytes received so far, possibly 0. A hang-up is an error only if nothing was
  // read; a cancel returns kCancelled with the count kept.
  NTSTATUS DoRead(char* buffer, DWORD length, DWORD* got) {
    *got = 0;
    if (length == 0) return STATUS_SUCCESS;
    // Taken before the first read, so a cancel at any later point of this request changes the
    // counter and is noticed.
    const unsigned generation = abort_.load();
    const SERIAL_TIMEOUTS t = Timeouts();
    const auto start = Clock::now();
    // An interval of MAXDWORD with both totals 0 means "return what is buffered now": the loop
    // drains the input and leaves on the first empty read.
    const bool immediate = t.ReadIntervalTimeout == MAXDWORD &&
                           t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0;
    // This combination waits up to the constant for a first byte and returns as soon as any data
    // arrives, without trying to fill the buffer.
    const bool anyByte = t.ReadIntervalTimeout == MAXDWORD &&
                         t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                         t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD;
    bool total = false;
    Clock::time_point totalEnd{};
    if (anyByte) {
      total = true;
      totalEnd = start + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
    } else if (!immediate && (t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant)) {
      total = true;
      // The 64-bit product keeps a large multiplier from wrapping at 32 bits. With multiplier 2,
      // constant 100 and length 50 the limit is 2 * 50 + 100 = 200 ms from the start.
      uint64_t ms = uint64_t(t.ReadTotalTimeoutMultiplier) * length + t.ReadTotalTimeoutConstant;
      totalEnd = start + std::chrono::milliseconds(ms);
    }
    // The gap between bytes is limited only for an ordinary interval value; 0 means no limit, and
    // MAXDWORD selects the special modes above.
    const bool interval = !immediate && !anyByte && t.ReadIntervalTimeout != 0 &&
                          t.ReadIntervalTimeout != MAXDWORD;
    Clock::time_point lastByte{};
    for (;;) {
      ssize_t n = ::read(fd_.Get(), buffer + *got, length - *got);
      if (n > 0) {
        *got += static_cast<DWORD>(n);
        // Restarts the interval clock, which is thus measured from the last chunk received and not
        // from the start of the request.
        lastByte = Clock::now();
        if (*got == length || anyByte) return STATUS_SUCCESS;
        continue;
      }
      // Without VMIN and VTIME an empty line reads as 0 bytes.
      if (n < 0 && errno == EINTR) continue;
      // EAGAIN and an empty read both mean "no data yet" and go on to the wait; other errors end
      // the request, and bytes already read are still delivered as a success.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)  // hung up
        return *got ? STATUS_SUCCESS : kDeviceError;
      if (immediate) return STATUS_SUCCESS;
      // max() stands for "no limit" and becomes forever below. With neither a total nor an
      // interval limit the read waits until the buffer fills, the line hangs up or the request is
      // cancelled.
      Clock::time_point until = Clock::time_point::max();
      if (total) until = totalEnd;
      // The interval counts only after a first byte, so with an interval timeout alone the wait
      // for that first byte has no limit.
      if (interval && *got)
        until = std::min(until, lastByte + std::chrono::milliseconds(t.ReadIntervalTimeout));
      bool forever = until == Clock::time_point::max();
      // Checked after a read came back empty, so waiting input wins over an expired limit.
      if (!forever && Clock::now() >= until) return STATUS_SUCCESS;
      switch (WaitFor(POLLIN, until, forever, generation)) {
        case Wait::kAborted: return kCancelled;
        case Wait::kHungUp: return *got ? STATUS_SUCCESS : kDeviceError;
        case Wait::kReady: break;
      }
    }
  }

  // Writes until everything is accepted by the tty. Running out of time returns STATUS_TIMEOUT
  // with the partial count in done; a zero length succeeds without touching the descriptor.
  NTSTATUS DoWrite(const char* buffer, DWORD length, DWORD* done) {
    *done = 0;
    const unsigned generation = abort_.load();
    const SERIAL_TIMEOUTS t = Timeouts();
    uint64_t ms = uint64_t(t.WriteTotalTimeoutMultiplier) * length + t.WriteTotalTimeoutConstant;
    // Multiplier and constant both 0 mean no write timeout, not an immediate one. With multiplier
    // 1, constant 50 and 200 bytes the limit is 250 ms.
    const bool forever = ms == 0;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (*done < length) {
      ssize_t n = ::write(fd_.Get(), buffer + *done, length - *done);
      if (n > 0) {
        *done += static_cast<DWORD>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kDeviceError;
      if (!forever && Clock::now() >= until) return STATUS_TIMEOUT;
      switch (WaitFor(POLLOUT, until, forever, generation)) {
        case Wait::kAborted: return kCancelled;
        case Wait::kHungUp: return kDeviceError;
        case Wait::kReady: break;
      }
    }
    return STATUS_SUCCESS;
  }

  template <class T>
  static bool In(const void* in, DWORD inLength, T* value) {
    // Longer input is accepted and its tail ignored. The copy also means the caller's buffer need
    // not be aligned for T.
    if (inLength < sizeof(T) || !in) return false;
    std::memcpy(value, in, sizeof(T));
    return true;
  }
  template <class T>
  static NTSTATUS Out(void* out, DWORD outLength, const T& value, DWORD* returned) {
    // On a short buffer nothing is written and the returned count keeps the 0 that IoControl gave
    // it.
    if (outLength < sizeof(T) || !out) return kBufferTooSmall;
    std::memcpy(out, &value, sizeof(T));
    *returned = sizeof(T);
    return STATUS_SUCCESS;
  }

  // The classic rates through termios; others through the arbitrary-rate
  // interface.
  struct Rate {
    ULONG baud;
    // termios names a rate by a code such as B9600, which need not equal the number, hence the
    // table in both directions.
    speed_t code;
  };
  static constexpr Rate kRates[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},
      {150, B150},       {200, B200},       {300, B300},       {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1500000, B1500000},
      {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000},
  };
  // Sets input and output to the same rate. A rate the tty refuses is reported as an invalid
  // parameter, while a failed query of the tty is a device error.
  NTSTATUS SetSpeed(ULONG baud) {
    for (const Rate& r : kRates)
      if (r.baud == baud) {
        struct termios t;
        if (!Termios(&t)) return kDeviceError;
        cfsetispeed(&t, r.code);
        cfsetospeed(&t, r.code);
        return SetTermios(t) ? STATUS_SUCCESS : kInvalidParameter;
      }
    return SetTtySpeed(fd_.Get(), baud) ? STATUS_SUCCESS : kInvalidParameter;
  }
  bool GetSpeed(ULONG* baud) {
    struct termios t;
    if (!Termios(&t)) return false;
    // The output rate stands for both directions, as SetSpeed sets them together.
    speed_t code = cfgetospeed(&t);
    for (const Rate& r : kRates)
      if (r.code == code) {
        *baud = r.baud;
        return true;
      }
    unsigned b = 0;
    if (!GetTtySpeed(fd_.Get(), &b)) return false;
    *baud = b;
    return true;
  }

  // Each setter reads the current modes, changes its own bits and writes them back, so the groups
  // of settings do not overwrite one another.
  bool Termios(struct termios* t) { return ::tcgetattr(fd_.Get(), t) == 0; }
  bool SetTermios(const struct termios& t) { return ::tcsetattr(fd_.Get(), TCSANOW, &t) == 0; }

  // Modem lines: ptys have none, which is no error.
  NTSTATUS ModemLine(int request, int bits) {
    if (::ioctl(fd_.Get(), request, &bits) == 0 || errno == EINVAL || errno == ENOTTY ||
        errno == ENOIOCTLCMD)
      return STATUS_SUCCESS;
    return kDeviceError;
  }
  // The Linux kernel's internal "unknown ioctl" code, which the user-space errno header does not
  // define.
  static constexpr int ENOIOCTLCMD = 515;

  // Checks the combination, applies it to the tty and records it only after the tty took it, so a
  // failed set leaves the earlier record in place.
  NTSTATUS SetLineControl(const SERIAL_LINE_CONTROL& lc) {
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    if (lc.WordLength < 5 || lc.WordLength > 8 || lc.Parity > SPACEPARITY ||
        lc.StopBits > TWOSTOPBITS)
      return kInvalidParameter;
    // 1.5 stop bits exist only with 5 data bits, 2 stop bits only with more.
    if ((lc.StopBits == ONE5STOPBITS) != (lc.WordLength == 5 && lc.StopBits != ONESTOPBIT))
      return kInvalidParameter;
    struct termios t;
    if (!Termios(&t)) return kDeviceError;
    // Every bit of the old format is cleared first, since the lines below only add bits.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    // The range check above makes the index 0 to 3; 7 data bits give sizes[2], which is CS7.
    t.c_cflag |= sizes[lc.WordLength - 5];
    // termios has one flag for a longer stop bit; together with 5 data bits it stands for 1.5,
    // with more data bits for 2.
    if (lc.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
    switch (lc.Parity) {
      case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
      case EVENPARITY: t.c_cflag |= PARENB; break;
      // With CMSPAR the parity bit is fixed: PARODD makes it 1 (mark), and its absence makes it 0
      // (space).
      case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
      case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    if (!SetTermios(t)) return kInvalidParameter;
    std::lock_guard g(lock_);
    lineControl_ = lc;
    return STATUS_SUCCESS;
  }

  // What was set, since a pty keeps 8 data bits without parity; the tty's
  // own setting before the first set.
  NTSTATUS GetLineControl(SERIAL_LINE_CONTROL* lc) {
    {
      // The lock covers only the look at the record and is released before the tty is queried.
      std::lock_guard g(lock_);
      if (lineControl_) {
        *lc = *lineControl_;
        return STATUS_SUCCESS;
      }
    }
    struct termios t;
    if (!Termios(&t)) return kDeviceError;
    switch (t.c_cflag & CSIZE) {
      case CS5: lc->WordLength = 5; break;
      case CS6: lc->WordLength = 6; break;
      case CS7: lc->WordLength = 7; break;
      default: lc->WordLength = 8; break;
    }
    // The reverse of SetLineControl: CSTOPB reads as 1.5 stop bits with 5 data bits and as 2 with
    // more.
    lc->StopBits = !(t.c_cflag & CSTOPB) ? ONESTOPBIT : lc->WordLength == 5 ? ONE5STOPBITS : TWOSTOPBITS;
    if (!(t.c_cflag & PARENB))
      lc->Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
      lc->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
      lc->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    return STATUS_SUCCESS;
  }

  // Maps the Windows flow-control flags to termios and the modem lines, then keeps the whole
  // structure, so a query also returns flags and limits that termios cannot express.
  NTSTATUS SetHandflow(const SERIAL_HANDFLOW& h) {
    struct termios t;
    if (!Termios(&t)) return kDeviceError;
    t.c_cflag &= ~CRTSCTS;
    // SERIAL_TRANSMIT_TOGGLE serves as the mask of the RTS field and contains the bits of its
    // other values, so the field is compared as a whole. CRTSCTS covers both directions, and
    // either CTS or RTS handshake turns it on.
    if ((h.ControlHandShake & SERIAL_CTS_HANDSHAKE) ||
        (h.FlowReplace & SERIAL_TRANSMIT_TOGGLE) == SERIAL_RTS_HANDSHAKE)
      t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF);
    // IXON lets a received XOFF stop our output; IXOFF sends XOFF when our input fills up.
    if (h.FlowReplace & SERIAL_AUTO_TRANSMIT) t.c_iflag |= IXON;
    if (h.FlowReplace & SERIAL_AUTO_RECEIVE) t.c_iflag |= IXOFF;
    if (!SetTermios(t)) return kInvalidParameter;
    ModemLine((h.ControlHandShake & SERIAL_DTR_CONTROL) ? TIOCMBIS : TIOCMBIC, TIOCM_DTR);
    // RTS is raised or lowered only for the two fixed states. For handshake and toggle it is left
    // alone, so the setting does not fight the driver over the line.
    if ((h.FlowReplace & SERIAL_TRANSMIT_TOGGLE) == SERIAL_RTS_CONTROL)
      ModemLine(TIOCMBIS, TIOCM_RTS);
    else if (!(h.FlowReplace & SERIAL_TRANSMIT_TOGGLE))
      ModemLine(TIOCMBIC, TIOCM_RTS);
    std::lock_guard g(lock_);
    handflow_ = h;
    return STATUS_SUCCESS;
  }

  // Only the XON and XOFF characters reach the tty; the others are stored and handed back by the
  // get request.
  NTSTATUS SetChars(const SERIAL_CHARS& c) {
    struct termios t;
    if (!Termios(&t)) return kDeviceError;
    t.c_cc[VSTART] = c.XonChar;
    t.c_cc[VSTOP] = c.XoffChar;
    if (!SetTermios(t)) return kInvalidParameter;
    std::lock_guard g(lock_);
    chars_ = c;
    return STATUS_SUCCESS;
  }

  // Dispatches one serial request. Set requests check the input size before they touch the port,
  // and a code not listed gets kInvalidRequest.
  NTSTATUS Control(DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength,
                   DWORD* returned) {
    const int fd = fd_.Get();
    switch (code) {
      case IOCTL_SERIAL_SET_BAUD_RATE: {
        SERIAL_BAUD_RATE b;
        if (!In(in, inLength, &b)) return kBufferTooSmall;
        // Zero is refused because termios takes a rate of 0 as a command to hang up, not as a
        // speed.
        if (b.BaudRate == 0) return kInvalidParameter;
        return SetSpeed(b.BaudRate);
      }
      case IOCTL_SERIAL_GET_BAUD_RATE: {
        SERIAL_BAUD_RATE b{};
        if (!GetSpeed(&b.BaudRate)) return kDeviceError;
        return Out(out, outLength, b, returned);
      }
      case IOCTL_SERIAL_SET_LINE_CONTROL: {
        SERIAL_LINE_CONTROL lc;
        if (!In(in, inLength, &lc)) return kBufferTooSmall;
        return SetLineControl(lc);
      }
      case IOCTL_SERIAL_GET_LINE_CONTROL: {
        SERIAL_LINE_CONTROL lc{};
        NTSTATUS s = GetLineControl(&lc);
        return s < 0 ? s : Out(out, outLength, lc, returned);
      }
      case IOCTL_SERIAL_SET_TIMEOUTS: {
        SERIAL_TIMEOUTS t;
        if (!In(in, inLength, &t)) return kBufferTooSmall;
        // This combination has no meaning in the Windows timeout rules; refusing it here means
        // DoRead does not meet it.
        if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
            t.ReadTotalTimeoutConstant == MAXDWORD)
          return kInvalidParameter;
        std::lock_guard g(lock_);
        timeouts_ = t;
        return STATUS_SUCCESS;
      }
      case IOCTL_SERIAL_GET_TIMEOUTS: return Out(out, outLength, Timeouts(), returned);
      case IOCTL_SERIAL_SET_HANDFLOW: {
        SERIAL_HANDFLOW h;
        if (!In(in, inLength, &h)) return kBufferTooSmall;
        return SetHandflow(h);
      }
      case IOCTL_SERIAL_GET_HANDFLOW: {
        std::lock_guard g(lock_);
        return Out(out, outLength, handflow_, returned);
      }
      case IOCTL_SERIAL_SET_CHARS: {
        SERIAL_CHARS c;
        if (!In(in, inLength, &c)) return kBufferTooSmall;
        return SetChars(c);
      }
      case IOCTL_SERIAL_GET_CHARS: {
        std::lock_guard g(lock_);
        return Out(out, outLength, chars_, returned);
      }
      case IOCTL_SERIAL_SET_QUEUE_SIZE: {
        SERIAL_QUEUE_SIZE q;
        // The sizes are accepted but not used; the tty keeps its own buffers.
        return In(in, inLength, &q) ? STATUS_SUCCESS : kBufferTooSmall;
      }
      case IOCTL_SERIAL_GET_COMMSTATUS: {
        SERIAL_STATUS st{};
        int n = 0;
        // A count the tty cannot supply stays 0, and so do the remaining fields, including the
        // error bits that ClearCommError passes on.
        if (::ioctl(fd, FIONREAD, &n) == 0) st.AmountInInQueue = static_cast<ULONG>(n);
        n = 0;
        if (::ioctl(fd, TIOCOUTQ, &n) == 0) st.AmountInOutQueue = static_cast<ULONG>(n);
        return Out(out, outLength, st, returned);
      }
      case IOCTL_SERIAL_PURGE: {
        ULONG flags;
        if (!In(in, inLength, &flags)) return kBufferTooSmall;
        // A single unknown bit rejects the request before anything is aborted or discarded.
        if (flags & ~ULONG(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
          return kInvalidParameter;
        if (flags & (PURGE_TXABORT | PURGE_RXABORT)) abort_.fetch_add(1);
        if (flags & PURGE_RXCLEAR) ::tcflush(fd, TCIFLUSH);
        if (flags & PURGE_TXCLEAR) ::tcflush(fd, TCOFLUSH);
        return STATUS_SUCCESS;
      }
      case IOCTL_SERIAL_SET_DTR: return ModemLine(TIOCMBIS, TIOCM_DTR);
      case IOCTL_SERIAL_CLR_DTR: return ModemLine(TIOCMBIC, TIOCM_DTR);
      case IOCTL_SERIAL_SET_RTS: return ModemLine(TIOCMBIS, TIOCM_RTS);
      case IOCTL_SERIAL_CLR_RTS: return ModemLine(TIOCMBIC, TIOCM_RTS);
      // The result is ignored, so a tty without break support still reports success.
      case IOCTL_SERIAL_SET_BREAK_ON: ::ioctl(fd, TIOCSBRK); return STATUS_SUCCESS;
      case IOCTL_SERIAL_SET_BREAK_OFF: ::ioctl(fd, TIOCCBRK); return STATUS_SUCCESS;
      // Acts as if XOFF had been received: it suspends our output until TCOON; no character is
      // sent to the other side.
      case IOCTL_SERIAL_SET_XOFF: ::tcflow(fd, TCOOFF); return STATUS_SUCCESS;
      case IOCTL_SERIAL_SET_XON: ::tcflow(fd, TCOON); return STATUS_SUCCESS;
      default: return kInvalidRequest;
    }
  }

  UniqueFd fd_;
  // A generation count instead of a flag: nobody has to reset it, and a new transfer cannot miss
  // or inherit an old cancel.
  std::atomic<unsigned> abort_{0};
  // Guards the four settings below. It is not held during tty calls, so a waiting transfer does
  // not block a query.
  std::mutex lock_;
  // All zero means no timeouts: reads wait for the full length and writes wait until everything is
  // accepted.
  SERIAL_TIMEOUTS timeouts_{};
  // Empty until the first successful set; GetLineControl then reads the format from the tty.
  std::optional<SERIAL_LINE_CONTROL> lineControl_;
  // Reports DTR and RTS as switched on until the first set.
  SERIAL_HANDFLOW handflow_{SERIAL_DTR_CONTROL, SERIAL_RTS_CONTROL, 0, 0};
  // The last two are XON (0x11) and XOFF (0x13), in the order that SetCommState fills the
  // structure.
  SERIAL_CHARS chars_{0, 0, 0, 0, 0x11, 0x13};
};

std::string MapDirectory() { return RuntimeDirectory() + "/com"; }
// Port 5 is the entry COM5 in the map directory; MapComPort writes it and ComPortDevice reads it.
std::string MapEntry(int number) { return MapDirectory() + "/COM" + std::to_string(number); }

class ComNamespace : public FileNamespace {
 public:
  // Claims any well-formed COM name, mapped or not, so that an unmapped port fails in Open with
  // "file not found".
  bool Claims(std::string_view path) const override { return ParseComPortName(path) != 0; }

  OpenResult Open(const OpenRequest& request) override {
    std::string device = ComPortDevice(ParseComPortName(request.path));
    if (device.empty()) return {nullptr, ERROR_FILE_NOT_FOUND};
    // O_NONBLOCK keeps the open from waiting for a carrier and makes transfers return EAGAIN,
    // which DoRead and DoWrite rely on. O_NOCTTY keeps the port from becoming the controlling
    // terminal, and O_CLOEXEC keeps a started program from inheriting the descriptor and with it
    // the lock.
    UniqueFd fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
      // EBUSY is what a tty in exclusive mode answers, so a port held elsewhere looks the same
      // here as one refused by flock.
      DWORD e = errno == ENOENT || errno == ENXIO || errno == ENODEV ? ERROR_FILE_NOT_FOUND
                : errno == EACCES || errno == EBUSY || errno == EPERM ? ERROR_ACCESS_DENIED
                                                                      : ERROR_GEN_FAILURE;
      return {nullptr, e};
    }
    if (!::isatty(fd.Get())) return {nullptr, ERROR_FILE_NOT_FOUND};
    // Another handle, of this process or another, holds the port.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return {nullptr, ERROR_ACCESS_DENIED};
    ::ioctl(fd.Get(), TIOCEXCL);
    // The port owns the descriptor from here on, so a failed MakeRaw releases it together with the
    // object.
    auto port = std::make_shared<TtyPort>(std::move(fd));
    if (!port->MakeRaw()) return {nullptr, ERROR_GEN_FAILURE};
    return {port, ERROR_SUCCESS};
  }
};

// Runs a request synchronously and drops the byte count. The const_cast is needed because
// DeviceIoControl takes its input as a non-const pointer.
BOOL Call(HANDLE file, DWORD code, const void* in, DWORD inLength, void* out, DWORD outLength) {
  DWORD returned = 0;
  return DeviceIoControl(file, code, const_cast<void*>(in), inLength, out, outLength, &returned,
                         nullptr);
}

BOOL Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

std::shared_ptr<FileNamespace> ComPortNamespace() {
  static auto provider = std::make_shared<ComNamespace>();
  return provider;
}

// Returns the port number, or 0 if the name is not a COM port. "COM5", "com5:" and "\\.\COM12"
// give 5, 5 and 12.
int ParseComPortName(std::string_view name) {
  if (name.size() > 4 && name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
  if (name.size() < 4 || !EqualNoCase(name.substr(0, 3), "COM")) return 0;
  name.remove_prefix(3);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  // A leading zero is refused, so "COM05" is no second name for COM5, and COM0 does not exist. At
  // most four digits keep the number at 9999 or below, so the sum cannot overflow.
  if (name.empty() || name.size() > 4 || name[0] == '0') return 0;
  int n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Builds the link under a temporary name and renames it over the entry. The rename is atomic, so a
// reader finds either the old target or the new one. The device itself need not exist yet.
bool MapComPort(int number, const std::string& devicePath) {
  if (number <= 0 || devicePath.empty() || !EnsureDirectory(MapDirectory())) return false;
  std::string entry = MapEntry(number);
  // The process id keeps two processes that map the same port from using one temporary name; a
  // leftover from an earlier attempt is removed, because symlink fails on an existing name.
  std::string temp = entry + ".new." + std::to_string(::getpid());
  ::unlink(temp.c_str());
  if (::symlink(devicePath.c_str(), temp.c_str()) != 0) return false;
  return ::rename(temp.c_str(), entry.c_str()) == 0;
}

void UnmapComPort(int number) { ::unlink(MapEntry(number).c_str()); }

// Returns the tty path for a port, or an empty string if it is unmapped. An entry is either a
// symlink or a text file whose first line is the path.
std::string ComPortDevice(int number) {
  if (number <= 0) return {};
  std::string entry = MapEntry(number);
  struct stat st;
  // lstat looks at the entry itself; stat would follow the link and miss one whose device is
  // currently absent.
  if (::lstat(entry.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    ssize_t n = ::readlink(entry.c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    // readlink adds no terminator, so the length comes from its result.
    std::string t(target, static_cast<size_t>(n));
    // A relative target counts from the directory that holds the link, as the system itself
    // resolves it.
    return t[0] == '/' ? t : MapDirectory() + "/" + t;
  }
  std::string text;
  if (!ReadWholeFile(entry, &text)) return {};
  size_t end = text.find_first_of("\r\n");
  // Without a line break end is npos and substr keeps the whole text. "/dev/ttyS0 \r\n" becomes
  // "/dev/ttyS0" once the trailing blank is trimmed below.
  text = text.substr(0, end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// Gathers four queries into one DCB. The caller's structure is written only after all of them
// succeed.
BOOL GetCommState(HANDLE file, DCB* dcb) {
  if (!dcb) return Invalid();
  SERIAL_BAUD_RATE baud{};
  SERIAL_LINE_CONTROL line{};
  SERIAL_CHARS chars{};
  SERIAL_HANDFLOW flow{};
  if (!Call(file, IOCTL_SERIAL_GET_BAUD_RATE, nullptr, 0, &baud, sizeof baud) ||
      !Call(file, IOCTL_SERIAL_GET_LINE_CONTROL, nullptr, 0, &line, sizeof line) ||
      !Call(file, IOCTL_SERIAL_GET_CHARS, nullptr, 0, &chars, sizeof chars) ||
      !Call(file, IOCTL_SERIAL_GET_HANDFLOW, nullptr, 0, &flow, sizeof flow))
    return FALSE;
  DCB d;
  d.BaudRate = baud.BaudRate;
  d.ByteSize = line.WordLength;
  d.Parity = line.Parity;
  d.StopBits = line.StopBits;
  d.fBinary = 1;
  // Derived from the parity kind, since the line-control structure has no separate switch for it.
  d.fParity = line.Parity != NOPARITY;
  const ULONG hs = flow.ControlHandShake, fr = flow.FlowReplace;
  d.fOutxCtsFlow = (hs & SERIAL_CTS_HANDSHAKE) != 0;
  d.fOutxDsrFlow = (hs & SERIAL_DSR_HANDSHAKE) != 0;
  d.fDtrControl = (hs & SERIAL_DTR_HANDSHAKE) ? DTR_CONTROL_HANDSHAKE
                  : (hs & SERIAL_DTR_CONTROL) ? DTR_CONTROL_ENABLE
                                              : DTR_CONTROL_DISABLE;
  d.fDsrSensitivity = (hs & SERIAL_DSR_SENSITIVITY) != 0;
  d.fAbortOnError = (hs & SERIAL_ERROR_ABORT) != 0;
  d.fTXContinueOnXoff = (fr & SERIAL_XOFF_CONTINUE) != 0;
  d.fOutX = (fr & SERIAL_AUTO_TRANSMIT) != 0;
  d.fInX = (fr & SERIAL_AUTO_RECEIVE) != 0;
  d.fErrorChar = (fr & SERIAL_ERROR_CHAR) != 0;
  d.fNull = (fr & SERIAL_NULL_STRIPPING) != 0;
  // The RTS choice is a field and not single bits, so the masked value is matched as a whole.
  switch (fr & SERIAL_TRANSMIT_TOGGLE) {
    case SERIAL_RTS_CONTROL: d.fRtsControl = RTS_CONTROL_ENABLE; break;
    case SERIAL_RTS_HANDSHAKE: d.fRtsControl = RTS_CONTROL_HANDSHAKE; break;
    case SERIAL_TRANSMIT_TOGGLE: d.fRtsControl = RTS_CONTROL_TOGGLE; break;
    default: d.fRtsControl = RTS_CONTROL_DISABLE; break;
  }
  d.XonLim = static_cast<WORD>(flow.XonLimit);
  d.XoffLim = static_cast<WORD>(flow.XoffLimit);
  d.XonChar = static_cast<char>(chars.XonChar);
  d.XoffChar = static_cast<char>(chars.XoffChar);
  d.ErrorChar = static_cast<char>(chars.ErrorChar);
  d.EofChar = static_cast<char>(chars.EofChar);
  d.EvtChar = static_cast<char>(chars.EventChar);
  *dcb = d;
  return TRUE;
}

// Checks the ranges first, then sends four requests in order and stops at the first failure.
// Settings sent before that failure stay in effect.
BOOL SetCommState(HANDLE file, const DCB* dcb) {
  if (!dcb) return Invalid();
  const DCB& d = *dcb;
  if (d.ByteSize < 5 || d.ByteSize > 8 || d.Parity > SPACEPARITY || d.StopBits > TWOSTOPBITS ||
      d.BaudRate == 0)
    return Invalid();
  SERIAL_BAUD_RATE baud{d.BaudRate};
  // The member order differs from the DCB: stop bits, parity, data bits.
  SERIAL_LINE_CONTROL line{d.StopBits, d.Parity, d.ByteSize};
  SERIAL_CHARS chars{static_cast<BYTE>(d.EofChar),   static_cast<BYTE>(d.ErrorChar), 0,
                     static_cast<BYTE>(d.EvtChar),   static_cast<BYTE>(d.XonChar),
                     static_cast<BYTE>(d.XoffChar)};
  SERIAL_HANDFLOW flow{};
  // Both tables are indexed by two-bit DCB fields, so four entries cover every value; the unused
  // DTR value 3 maps to 0.
  static constexpr ULONG dtr[] = {0, SERIAL_DTR_CONTROL, SERIAL_DTR_HANDSHAKE, 0};
  static constexpr ULONG rts[] = {0, SERIAL_RTS_CONTROL, SERIAL_RTS_HANDSHAKE, SERIAL_TRANSMIT_TOGGLE};
  flow.ControlHandShake = dtr[d.fDtrControl] | (d.fOutxCtsFlow ? SERIAL_CTS_HANDSHAKE : 0) |
                          (d.fOutxDsrFlow ? SERIAL_DSR_HANDSHAKE : 0) |
                          (d.fDsrSensitivity ? SERIAL_DSR_SENSITIVITY : 0) |
                          (d.fAbortOnError ? SERIAL_ERROR_ABORT : 0);
  flow.FlowReplace = rts[d.fRtsControl] | (d.fOutX ? SERIAL_AUTO_TRANSMIT : 0) |
                     (d.fInX ? SERIAL_AUTO_RECEIVE : 0) | (d.fErrorChar ? SERIAL_ERROR_CHAR : 0) |
                     (d.fNull ? SERIAL_NULL_STRIPPING : 0) |
                     (d.fTXContinueOnXoff ? SERIAL_XOFF_CONTINUE : 0);
  flow.XonLimit = d.XonLim;
  flow.XoffLimit = d.XoffLim;
  return Call(file, IOCTL_SERIAL_SET_BAUD_RATE, &baud, sizeof baud, nullptr, 0) &&
         Call(file, IOCTL_SERIAL_SET_LINE_CONTROL, &line, sizeof line, nullptr, 0) &&
         Call(file, IOCTL_SERIAL_SET_CHARS, &chars, sizeof chars, nullptr, 0) &&
         Call(file, IOCTL_SERIAL_SET_HANDFLOW, &flow, sizeof flow, nullptr, 0);
}

BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  if (!timeouts) return Invalid();
  SERIAL_TIMEOUTS t{};
  if (!Call(file, IOCTL_SERIAL_GET_TIMEOUTS, nullptr, 0, &t, sizeof t)) return FALSE;
  *timeouts = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
               t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, const COMMTIMEOUTS* timeouts) {
  if (!timeouts) return Invalid();
  SERIAL_TIMEOUTS t{timeouts->ReadIntervalTimeout, timeouts->ReadTotalTimeoutMultiplier,
                    timeouts->ReadTotalTimeoutConstant, timeouts->WriteTotalTimeoutMultiplier,
                    timeouts->WriteTotalTimeoutConstant};
  return Call(file, IOCTL_SERIAL_SET_TIMEOUTS, &t, sizeof t, nullptr, 0);
}

// The port checks that the sizes arrive and otherwise ignores them, so this succeeds on an open
// port whatever the numbers are.
BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) {
  SERIAL_QUEUE_SIZE q{inQueue, outQueue};
  return Call(file, IOCTL_SERIAL_SET_QUEUE_SIZE, &q, sizeof q, nullptr, 0);
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
  // The flags pass through unchanged; the port refuses bits it does not know.
  ULONG f = flags;
  return Call(file, IOCTL_SERIAL_PURGE, &f, sizeof f, nullptr, 0);
}

// Both output pointers are optional. The queue counts come from the tty at the time of the call.
BOOL ClearCommError(HANDLE file, DWORD* errors, COMSTAT* status) {
  SERIAL_STATUS st{};
  if (!Call(file, IOCTL_SERIAL_GET_COMMSTATUS, nullptr, 0, &st, sizeof st)) return FALSE;
  if (errors) *errors = st.Errors;
  if (status) {
    *status = COMSTAT();
    status->fEof = st.EofReceived != 0;
    status->fTxim = st.WaitForImmediate != 0;
    status->cbInQue = st.AmountInInQueue;
    status->cbOutQue = st.AmountInOutQueue;
  }
  return TRUE;
}

BOOL EscapeCommFunction(HANDLE file, DWORD function) {
  struct Row {
    DWORD function, code;
  };
  static constexpr Row rows[] = {
      {SETXOFF, IOCTL_SERIAL_SET_XOFF},       {SETXON, IOCTL_SERIAL_SET_XON},
      {SETRTS, IOCTL_SERIAL_SET_RTS},         {CLRRTS, IOCTL_SERIAL_CLR_RTS},
      {SETDTR, IOCTL_SERIAL_SET_DTR},         {CLRDTR, IOCTL_SERIAL_CLR_DTR},
      {SETBREAK, IOCTL_SERIAL_SET_BREAK_ON},  {CLRBREAK, IOCTL_SERIAL_SET_BREAK_OFF},
  };
  // A function outside the table fails here without a request being sent.
  for (const Row& r : rows)
    if (r.function == function) return Call(file, r.code, nullptr, 0, nullptr, 0);
  return Invalid();
}

// Works for any file object, not just ports; a port waits here until its output is sent.
BOOL FlushFileBuffers(HANDLE file) {
  auto f = ReferenceHandleAs<FileObject>(file);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  NTSTATUS s = f->Flush();
  if (s < 0) {
    SetLastError(NtStatusToWin32Error(s));
    return FALSE;
  }
  return TRUE;
}

}  // namespace win32
