// Arbitrary line rates through the termios2 interface; kept apart because its
// header cannot be combined with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace win32 {

bool SetTtySpeed(int fd, unsigned baud) {
  struct termios2 t;
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~CBAUD;
  t.c_cflag |= BOTHER;
  t.c_cflag &= ~(CBAUD << IBSHIFT);
  t.c_cflag |= BOTHER << IBSHIFT;
  t.c_ispeed = baud;
  t.c_ospeed = baud;
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

bool GetTtySpeed(int fd, unsigned* baud) {
  struct termios2 t;
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  *baud = t.c_ospeed;
  return true;
}

}  // namespace win32
