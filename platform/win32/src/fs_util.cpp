/*
 * Reads, replaces and locks whole files through POSIX calls, and compares and escapes names. A
 * writer that must not lose another's change takes a FileLock on a separate lock file, reads the
 * text, edits it and calls ReplaceFile. The lock cannot sit on the data file itself, because each
 * replacement gives that path a new inode.
 */
#include "fs_util.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <thread>

namespace win32 {

// Folds ASCII letters alone and ignores the locale; bytes above 0x7F must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

std::string FoldCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  return out;
}

namespace {
FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.mtimeSec = st.st_mtim.tv_sec;
  id.mtimeNsec = st.st_mtim.tv_nsec;
  return id;
}
}  // namespace

// A missing file and a failed stat both give the default identity, so two of them compare equal.
FileIdentity FileIdentity::Of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? FromStat(st) : FileIdentity{};
}

FileIdentity FileIdentity::OfDescriptor(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? FromStat(st) : FileIdentity{};
}

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

// Failure leaves fd_ at -1, which Locked() reports. The lock belongs to this open of the file, so
// a second FileLock on the same path blocks even within one process.
FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

bool EnsureDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Judged by the final state, since create_directories also returns false when the directory
  // already existed.
  return std::filesystem::is_directory(path, ec);
}

bool EnsureParentDirectory(const std::string& path) {
  auto parent = std::filesystem::path(path).parent_path();
  return parent.empty() || EnsureDirectory(parent.string());
}

bool ReplaceFile(const std::string& path, const std::string& text, FileIdentity* written) {
  if (!EnsureParentDirectory(path)) return false;
  std::string temp = path + ".tmp." + std::to_string(::getpid()) + "." +
                     std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Taken from the descriptor before the rename, which keeps inode, size and modification time. A
  // stat of path afterwards could describe another writer's replacement.
  if (written) *written = FileIdentity::OfDescriptor(fd.Get());
  fd.Reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  text->clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text->append(buf, static_cast<size_t>(n));
  }
}

std::string FileNameFor(std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-' || c == '.';
    if (safe) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // Covers the empty name, "." and "..", and hidden files. A real escape is "%" plus two hex
  // digits, so "%" alone or "%." cannot come from another name.
  if (out.empty() || out[0] == '.') out.insert(0, "%");
  // The shortened form has at most 180 + 1 + 20 = 201 characters with a 64-bit hash.
  if (out.size() > 200) {  // keep within one file name; the hash keeps names apart
    out = out.substr(0, 180) + "~" + std::to_string(std::hash<std::string_view>{}(name));
  }
  return out;
}

}  // namespace win32
