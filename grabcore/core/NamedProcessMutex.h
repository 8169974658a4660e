// A lock that one process holds against every other process (and every other
// object of this process) by the existence of a named kernel mutex.
#pragma once

#include <mutex>
#include <string>

class NamedProcessMutex {
 public:
  explicit NamedProcessMutex(const std::wstring& name = std::wstring());
  ~NamedProcessMutex();
  NamedProcessMutex(const NamedProcessMutex&) = delete;
  NamedProcessMutex& operator=(const NamedProcessMutex&) = delete;

  void SetName(const std::wstring& name);
  // 0 when this call acquired the lock, -1 otherwise (also when held already).
  int TryLock();
  void Unlock();
  bool IsHeld() const;

  // The kernel object's name: the part after the last '/' or '\'.
  static std::wstring KernelName(const std::wstring& name);

 private:
  mutable std::recursive_mutex mutex_;
  bool held_ = false;
  std::wstring name_;
  void* handle_ = nullptr;
};
