// A loopback interface of the test process's own: other processes on the
// machine run fake cameras (of the same serial) on port 3956 of the shared
// loopback.
#pragma once

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

// Moves the process into a network namespace of its own with the loopback
// up, so that its fake camera, peers and listing see no other process's
// cameras. Without the right to, the process stays on the machine's loopback.
// Once per process, before any socket is opened.
inline void usePrivateLoopback() {
  static const bool moved = [] {
    if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
      request.ifr_flags |= IFF_UP;
      ioctl(fd, SIOCSIFFLAGS, &request);
    }
    if (fd >= 0) close(fd);
    return true;
  }();
  (void)moved;
}
