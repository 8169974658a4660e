#include "win32/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "fs_util.h"
#include "win32/system.h"

namespace win32 {

namespace {

// A mutex. A named one also lives in two files below the runtime folder:
// "<name>.lock", locked (flock) while a thread of this process owns it, its
// first byte '1' while owned, so that whoever locks it next after an owner
// died sees the abandonment; and "<name>.ref", share-locked by every process
// with the name open, which is how a creator learns that the name exists.
class Mutex : public Object {
 public:
  Mutex() = default;
  Mutex(UniqueFd lockFile, UniqueFd refFile)
      : lockFile_(std::move(lockFile)), refFile_(std::move(refFile)) {}

  bool IsWaitable() const override { return true; }
  bool PollsLocked() const override { return Named(); }

  bool IsSignalledLocked(std::thread::id self) const override {
    if (count_ > 0) return owner_ == self;
    if (!Named() || fileHeld_) return true;
    if (::flock(lockFile_.Get(), LOCK_EX | LOCK_NB) != 0) return false;
    fileHeld_ = true;
    char mark = '0';
    fileAbandoned_ = ::pread(lockFile_.Get(), &mark, 1, 0) == 1 && mark == '1';
    return true;
  }

  bool AcquireLocked(std::thread::id self) override {
    if (count_ > 0) {
      ++count_;
      return false;
    }
    owner_ = self;
    count_ = 1;
    bool abandoned = abandoned_ || fileAbandoned_;
    abandoned_ = fileAbandoned_ = false;
    if (Named()) Mark('1');
    TrackOwnership();
    return abandoned;
  }

  void UnreserveLocked() override {
    if (count_ == 0 && fileHeld_) ReleaseFileLocked();
  }

  // False when the thread does not own the mutex.
  bool ReleaseLocked(std::thread::id self) {
    if (count_ == 0 || owner_ != self) return false;
    if (--count_ == 0) {
      owner_ = {};
      if (Named()) {
        Mark('0');
        ReleaseFileLocked();
      }
      NotifyWaitersLocked();
    }
    return true;
  }

  // The owning thread ended: the mutex is free and abandoned. A named
  // mutex keeps its '1' mark, so other processes see the abandonment too.
  void AbandonLocked(std::thread::id self) {
    if (count_ == 0 || owner_ != self) return;
    count_ = 0;
    owner_ = {};
    abandoned_ = true;
    if (Named()) ReleaseFileLocked();
    NotifyWaitersLocked();
  }

  // A new name starts unowned whatever a previous holder left.
  void ResetMark() { Mark('0'); }

 private:
  bool Named() const { return static_cast<bool>(lockFile_); }
  void Mark(char c) const { (void)!::pwrite(lockFile_.Get(), &c, 1, 0); }
  void ReleaseFileLocked() const {
    ::flock(lockFile_.Get(), LOCK_UN);
    fileHeld_ = false;
    fileAbandoned_ = false;
  }
  void TrackOwnership();

  std::thread::id owner_;
  unsigned count_ = 0;
  bool abandoned_ = false;
  UniqueFd lockFile_;
  UniqueFd refFile_;
  mutable bool fileHeld_ = false;
  mutable bool fileAbandoned_ = false;
};

// Mutexes a thread has owned; at thread exit those it still owns are
// abandoned.
struct OwnedByThread {
  std::vector<std::weak_ptr<Mutex>> mutexes;
  ~OwnedByThread() {
    const auto self = std::this_thread::get_id();
    std::lock_guard g(SyncLock());
    for (auto& w : mutexes)
      if (auto m = w.lock()) m->AbandonLocked(self);
  }
};
thread_local OwnedByThread t_owned;

void Mutex::TrackOwnership() {
  auto& list = t_owned.mutexes;
  list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }),
             list.end());
  auto self = std::static_pointer_cast<Mutex>(shared_from_this());
  for (auto& w : list)
    if (w.lock() == self) return;
  list.push_back(self);
}

struct NamedMutexes {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<Mutex>> byName;
};
NamedMutexes& Names() {
  static NamedMutexes* names = new NamedMutexes;
  return *names;
}

std::string MutexDirectory() { return RuntimeDirectory() + "/mutex"; }

enum class Mode { Create, Open };

// Finds or makes the process's object for a name; *existed tells whether
// any process had the name open before.
std::shared_ptr<Mutex> Named(const std::string& name, Mode mode, bool* existed, DWORD* error) {
  auto& n = Names();
  std::lock_guard g(n.lock);
  if (auto m = n.byName[name].lock()) {
    *existed = true;
    return m;
  }
  std::string dir = MutexDirectory();
  if (!EnsureDirectory(dir)) {
    *error = ERROR_PATH_NOT_FOUND;
    return nullptr;
  }
  std::string base = dir + "/" + FileNameFor(name);
  // Creators and openers of every process decide on existence one at a time.
  FileLock guard(dir + "/.guard");
  int flags = O_RDWR | O_CLOEXEC | (mode == Mode::Create ? O_CREAT : 0);
  UniqueFd ref(::open((base + ".ref").c_str(), flags, 0666));
  if (!ref) {
    *error = mode == Mode::Open && errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    return nullptr;
  }
  *existed = ::flock(ref.Get(), LOCK_EX | LOCK_NB) != 0;
  if (!*existed && mode == Mode::Open) {
    *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  ::flock(ref.Get(), LOCK_SH);  // held for the object's lifetime
  UniqueFd lockFile(::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!lockFile) {
    *error = ERROR_ACCESS_DENIED;
    return nullptr;
  }
  auto m = std::make_shared<Mutex>(std::move(lockFile), std::move(ref));
  if (!*existed) m->ResetMark();
  n.byName[name] = m;
  return m;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name) {
  std::shared_ptr<Mutex> m;
  bool existed = false;
  if (!name || !*name) {
    m = std::make_shared<Mutex>();
  } else {
    DWORD error = ERROR_SUCCESS;
    m = Named(name, Mode::Create, &existed, &error);
    if (!m) return Fail(error);
  }
  if (initialOwner && !existed) {
    std::lock_guard g(SyncLock());
    // A new name: no other process can own it yet.
    if (m->IsSignalledLocked(std::this_thread::get_id())) m->AcquireLocked(std::this_thread::get_id());
  }
  HANDLE h = InsertHandle(m);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenMutexA(DWORD, BOOL, const char* name) {
  if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER);
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto m = Named(name, Mode::Open, &existed, &error);
  if (!m) return Fail(error);
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(m);
}

HANDLE CreateMutexW(void* security, BOOL initialOwner, const wchar_t* name) {
  if (!name) return CreateMutexA(security, initialOwner, nullptr);
  return CreateMutexA(security, initialOwner, Utf8FromWide(name).c_str());
}

HANDLE OpenMutexW(DWORD access, BOOL inherit, const wchar_t* name) {
  if (!name) return OpenMutexA(access, inherit, nullptr);
  return OpenMutexA(access, inherit, Utf8FromWide(name).c_str());
}

BOOL ReleaseMutex(HANDLE handle) {
  auto m = ReferenceHandleAs<Mutex>(handle);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard g(SyncLock());
  if (!m->ReleaseLocked(std::this_thread::get_id())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win32
