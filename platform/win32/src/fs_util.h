// File helpers shared by the file-backed services (registry, INI files,
// named mutexes, the COM map).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace win32 {

bool EqualNoCase(std::string_view a, std::string_view b);
std::string FoldCase(std::string_view s);

// What identifies one version of a file that is only ever replaced whole.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long mtimeSec = 0, mtimeNsec = 0;
  static FileIdentity Of(const std::string& path);
  static FileIdentity OfDescriptor(int fd);
  bool operator==(const FileIdentity&) const = default;
};

// An exclusive lock on a lock file, held for the object's lifetime; blocks
// until granted.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A descriptor closed by the destructor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.Release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      Reset();
      fd_ = o.Release();
    }
    return *this;
  }
  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

bool EnsureDirectory(const std::string& path);
bool EnsureParentDirectory(const std::string& path);
// Writes text to a temporary file beside path and renames it over path.
bool ReplaceFile(const std::string& path, const std::string& text, FileIdentity* written = nullptr);
bool ReadWholeFile(const std::string& path, std::string* text);
// A name usable as one file name: unsafe bytes percent-escaped.
std::string FileNameFor(std::string_view name);

}  // namespace win32
