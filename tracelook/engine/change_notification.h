// A waitable handle that is signalled when the size of a file in one
// directory changes (the directory is not watched recursively). Changes that
// come while nobody waits are kept: the next wait ends at once.
#pragma once

#include <string>
#include <thread>

#include "win32_calls.h"

namespace tracelook {

class ChangeNotification {
 public:
  // An invalid notification (Handle() == INVALID_HANDLE_VALUE) when the
  // directory cannot be watched.
  explicit ChangeNotification(const std::string& directory);
  ~ChangeNotification();
  ChangeNotification(const ChangeNotification&) = delete;
  ChangeNotification& operator=(const ChangeNotification&) = delete;

  HANDLE Handle() const { return event_.get() ? event_.get() : win32::INVALID_HANDLE_VALUE; }

 private:
  void Watch();

  UniqueHandle event_;
  int inotify_ = -1;
  int stop_ = -1;
  std::thread watcher_;
};

}  // namespace tracelook
