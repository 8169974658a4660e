// Runs a function in a forked child process, for tests of what processes
// share. The child ends with the function's result as its exit code. A child
// inherits the parent's open objects, so tests fork before the parent opens
// what the two share.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace win32::test {

inline pid_t StartChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  return pid;
}

// The child's exit code, or -1 when it did not exit normally.
inline int JoinChild(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One-byte messages between parent and child.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { (void)!::pipe(fd); }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  void Send(char c = 'x') { (void)!::write(fd[1], &c, 1); }
  // 0 when nothing came within ten seconds (a failed peer).
  char Receive() {
    pollfd p{fd[0], POLLIN, 0};
    char c = 0;
    if (::poll(&p, 1, 10000) != 1) return 0;
    return ::read(fd[0], &c, 1) == 1 ? c : 0;
  }
};

}  // namespace win32::test
