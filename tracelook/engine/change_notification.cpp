/*
 * Turns inotify events for one directory into an auto-reset event. A thread sleeps in poll on two
 * descriptors, the inotify one and an eventfd that the destructor writes to end it; both are
 * closed only after the join.
 */
#include "change_notification.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>

namespace tracelook {

ChangeNotification::ChangeNotification(const std::string& directory) {
  inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (inotify_ < 0 || stop_ < 0 || directory.empty() ||
      inotify_add_watch(inotify_, directory.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB) < 0) {
    // Without event_, Handle() gives INVALID_HANDLE_VALUE, and no thread runs.
    return;
  }
  event_ = CreateAutoResetEvent();
  watcher_ = std::thread([this] { Watch(); });
}

ChangeNotification::~ChangeNotification() {
  if (watcher_.joinable()) {
    uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    watcher_.join();
  }
  if (inotify_ >= 0) close(inotify_);
  if (stop_ >= 0) close(stop_);
}

void ChangeNotification::Watch() {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    // Draining the queue makes a burst of changes one signal; left unread, it would make poll
    // return again at once.
    bool changed = false;
    while (read(inotify_, buffer, sizeof buffer) > 0) changed = true;
    if (changed) win32::SetEvent(event_.get());
  }
}

}  // namespace tracelook
