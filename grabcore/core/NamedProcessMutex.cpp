/*
 * Creating the named kernel object takes the lock and closing its handle gives it back; the kernel
 * mutex itself is neither waited on nor owned.
 */
#include "NamedProcessMutex.h"

#include "win32/sync.h"

NamedProcessMutex::NamedProcessMutex(const std::wstring& name) : name_(name) {}

NamedProcessMutex::~NamedProcessMutex() { Unlock(); }

void NamedProcessMutex::SetName(const std::wstring& name) {
  std::lock_guard lock(mutex_);
  // Gives up a lock held under the old name; the recursive mutex lets Unlock lock it again.
  Unlock();
  name_ = name;
}

std::wstring NamedProcessMutex::KernelName(const std::wstring& name) {
  size_t slash = name.find_last_of(L"/\\");
  return slash == std::wstring::npos ? name : name.substr(slash + 1);
}

int NamedProcessMutex::TryLock() {
  std::lock_guard lock(mutex_);
  if (held_) return -1;
  // CreateMutexW also succeeds on an existing name, so the last error decides; clearing it first
  // keeps out a stale code.
  win32::SetLastError(win32::ERROR_SUCCESS);
  const std::wstring kernelName = KernelName(name_);
  win32::HANDLE h = win32::CreateMutexW(nullptr, win32::FALSE, kernelName.c_str());
  if (!h) return -1;
  if (win32::GetLastError() == win32::ERROR_ALREADY_EXISTS) {
    win32::CloseHandle(h);  // another object or process holds the name
    return -1;
  }
  handle_ = h;
  held_ = true;
  return 0;
}

void NamedProcessMutex::Unlock() {
  std::lock_guard lock(mutex_);
  if (!held_) return;
  if (win32::CloseHandle(handle_)) {
    handle_ = nullptr;
    held_ = false;
  }
}

bool NamedProcessMutex::IsHeld() const {
  std::lock_guard lock(mutex_);
  return held_;
}
