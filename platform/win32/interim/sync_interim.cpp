// Interim named mutexes for builds whose user-mode layer does not provide them
// yet: the name exists while a process holds a lock on its file in the
// runtime folder. Compiled only when the layer lacks CreateMutexW.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "win32/sync.h"
#include "win32/system.h"

namespace win32 {
namespace {

class InterimMutex : public Object {
 public:
  explicit InterimMutex(int fd) : fd_(fd) {}
  ~InterimMutex() override {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_;
};

}  // namespace

HANDLE CreateMutexW(void*, BOOL, const wchar_t* name) {
  if (!name || !*name) {
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<InterimMutex>(-1));
  }
  std::filesystem::path dir = std::filesystem::path(RuntimeDirectory()) / "mutex";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string file = (dir / Utf8FromWide(name)).string();
  int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // flock excludes other open file descriptions, also within this process.
  bool exists = flock(fd, LOCK_EX | LOCK_NB) != 0;
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  HANDLE h = InsertHandle(std::make_shared<InterimMutex>(fd));
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace win32
