/*
 * Maps handle numbers to shared objects and lets threads wait on those objects. A wait turns its
 * handles into references under the table's lock, then works under the single SyncLock, where it
 * checks the objects, acquires them, or sleeps on a Waiter attached to each. Event::Set changes
 * state under that same lock and wakes the attached waiters, which check again. Names of events
 * are kept in a separate map with its own lock, taken before the table's lock. Failures are
 * reported through a last error held per thread.
 */
#include "win32/base.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <unordered_map>

namespace win32 {

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Handles are small multiples of 4 starting at 4, as on the platform, so they
// never collide with INVALID_HANDLE_VALUE or null.
struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> entries;
  // Only ever grows, so the number of a closed handle is not given out again and a stale handle is
  // simply not found.
  uintptr_t next = 4;
};
HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives past static destructors
  return *table;
}

// Weak pointers keep a name from holding its event alive: the event goes with its last handle or
// reference. The expired entry stays in the map until CreateEventA fills it again.
struct NamedEvents {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<Event>> byName;
};
NamedEvents& EventNames() {
  static NamedEvents* names = new NamedEvents;
  return *names;
}

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}
}  // namespace

// One per call of WaitForObjects, on that call's stack, so a single thread sleeps on each cv.
struct Waiter {
  std::condition_variable cv;
};

struct SyncCore {
  static void Attach(Object& o, Waiter* w) { o.waiters_.push_back(w); }
  // Removes every entry of w. An object listed twice in one wait is attached twice; the first
  // Detach clears both and the second finds nothing.
  static void Detach(Object& o, Waiter* w) {
    auto& v = o.waiters_;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
  }
};

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// One mutex for the state of all objects, so that a wait can check and acquire several of them as
// a single step. It is never destroyed, so threads still running during exit can use it.
std::mutex& SyncLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The caller holds SyncLock. Every attached waiter is woken, as each may be waiting for a
// different set of objects; those that find nothing to acquire go back to sleep.
void Object::NotifyWaitersLocked() {
  for (Waiter* w : waiters_) w->cv.notify_one();
}

HANDLE InsertHandle(std::shared_ptr<Object> object) {
  if (!object) return nullptr;
  auto& t = Table();
  std::lock_guard g(t.lock);
  uintptr_t h = t.next;
  t.next += 4;
  // Counts handles only, apart from the shared_ptr references that running calls hold, so
  // CloseHandle can tell when the last handle goes.
  object->handleCount.fetch_add(1);
  t.entries.emplace(h, std::move(object));
  return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<Object> ReferenceHandle(HANDLE handle) {
  auto& t = Table();
  {
    std::lock_guard g(t.lock);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it != t.entries.end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<Object> object;
  {
    auto& t = Table();
    std::lock_guard g(t.lock);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.entries.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Moved out so that the callback and a possible destructor run after the table's lock is
    // released. A destructor may close handles itself, as Database's does, and would deadlock on
    // this non-recursive lock.
    object = std::move(it->second);
    t.entries.erase(it);
  }
  if (object->handleCount.fetch_sub(1) == 1) object->OnLastHandleClosed();
  return TRUE;
}

// The new handle names the same object and counts separately, so closing either one leaves the
// other valid.
BOOL DuplicateHandle(HANDLE source, HANDLE* target) {
  auto object = ReferenceHandle(source);
  if (!object || !target) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *target = InsertHandle(std::move(object));
  return TRUE;
}

DWORD WaitForObjects(const std::vector<std::shared_ptr<Object>>& objects, bool waitAll,
                     DWORD milliseconds) {
  const auto self = std::this_thread::get_id();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  Waiter waiter;
  std::unique_lock lock(SyncLock());
  bool attached = false;
  DWORD result = WAIT_TIMEOUT;
  // Asked once, before the loop: a single object that polls puts the whole wait on the short
  // interval below.
  const bool polls = std::any_of(objects.begin(), objects.end(),
                                 [](const auto& o) { return o->PollsLocked(); });
  constexpr auto kPollInterval = std::chrono::milliseconds(2);
  for (;;) {
    if (waitAll) {
      // All objects are checked before the first is acquired, so a wait for all never keeps some
      // of them while it sleeps for the rest.
      bool all = std::all_of(objects.begin(), objects.end(),
                             [&](const auto& o) { return o->IsSignalledLocked(self); });
      if (all) {
        bool abandoned = false;
        // The |= does not short-circuit, so AcquireLocked runs for every object even after one was
        // abandoned.
        for (auto& o : objects) abandoned |= o->AcquireLocked(self);
        result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
        break;
      }
      for (auto& o : objects) o->UnreserveLocked();
    } else {
      bool done = false;
      // The lowest index wins when several are signalled, and only that object is acquired. If the
      // third is the first one signalled, the result is WAIT_OBJECT_0 + 2.
      for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignalledLocked(self)) {
          bool abandoned = objects[i]->AcquireLocked(self);
          result = static_cast<DWORD>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
          done = true;
          break;
        }
      }
      if (done) break;
    }
    // Reached with 0 either because the caller only wanted a check or because the deadline passed
    // and the last look found nothing.
    if (milliseconds == 0) break;
    // The lock has been held since the check above, so no Set can slip in between the check and
    // the attaching and go unnoticed.
    if (!attached) {
      for (auto& o : objects) SyncCore::Attach(*o, &waiter);
      attached = true;
    }
    if (polls) {
      auto wake = std::chrono::steady_clock::now() + kPollInterval;
      // Keeps the last sleep from passing the deadline: a 5 ms wait looks again after about 2, 4
      // and 5 ms.
      if (milliseconds != INFINITE && deadline < wake) wake = deadline;
      waiter.cv.wait_until(lock, wake);
      if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)
        milliseconds = 0;  // one last look
    } else if (milliseconds == INFINITE) {
      waiter.cv.wait(lock);
    } else if (waiter.cv.wait_until(lock, deadline) == std::cv_status::timeout &&
               std::chrono::steady_clock::now() >= deadline) {
      // One last look after the time-out, as a signal may have raced it.
      milliseconds = 0;
    }
  }
  // Still under the lock. The waiter dies with this call, and an entry left behind would have
  // NotifyWaitersLocked use a dead pointer.
  if (attached)
    for (auto& o : objects) SyncCore::Detach(*o, &waiter);
  return result;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive through the wait even if another thread closes the
  // handles meanwhile. One bad handle fails the whole call before anything is acquired.
  std::vector<std::shared_ptr<Object>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto o = ReferenceHandle(handles[i]);
    if (!o || !o->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  return WaitForObjects(objects, waitAll != FALSE, milliseconds);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

// The state stays set when nobody is waiting, so a later wait finds it at its first check.
void Event::Set() {
  std::lock_guard g(SyncLock());
  signalled_ = true;
  NotifyWaitersLocked();
}
void Event::Reset() {
  std::lock_guard g(SyncLock());
  signalled_ = false;
}
bool Event::IsSignalled() const {
  std::lock_guard g(SyncLock());
  return signalled_;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char* name) {
  SetLastError(ERROR_SUCCESS);
  if (!name || !*name) return InsertHandle(std::make_shared<Event>(manualReset, initialState));
  auto& n = EventNames();
  // Held from the lookup to the insertion, so two threads creating the same name cannot each make
  // their own event.
  std::lock_guard g(n.lock);
  auto& slot = n.byName[name];
  // An existing event is returned as it is; manualReset and initialState are ignored.
  if (auto existing = slot.lock()) {
    HANDLE h = InsertHandle(existing);
    SetLastError(ERROR_ALREADY_EXISTS);
    return h;
  }
  auto e = std::make_shared<Event>(manualReset, initialState);
  slot = e;
  return InsertHandle(e);
}

HANDLE OpenEventA(DWORD, BOOL, const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& n = EventNames();
  std::lock_guard g(n.lock);
  auto it = n.byName.find(name);
  if (it != n.byName.end())
    if (auto e = it->second.lock()) return InsertHandle(e);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

// A handle to another kind of object is refused just like an unknown one.
static std::shared_ptr<Event> EventOf(HANDLE h) {
  auto e = ReferenceHandleAs<Event>(h);
  if (!e) SetLastError(ERROR_INVALID_HANDLE);
  return e;
}
BOOL SetEvent(HANDLE h) {
  auto e = EventOf(h);
  if (!e) return FALSE;
  e->Set();
  return TRUE;
}
BOOL ResetEvent(HANDLE h) {
  auto e = EventOf(h);
  if (!e) return FALSE;
  e->Reset();
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
ULONGLONG GetTickCount64() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
// Keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; unsigned differences stay
// right across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

// VORN_RUNTIME_DIR is used as given. Otherwise the user id is appended to keep users apart in a
// shared /tmp: with neither variable set, user 1000 gets /tmp/vorn-1000.
std::string RuntimeDirectory() {
  std::string base = EnvOr("XDG_RUNTIME_DIR", "/tmp");
  return EnvOr("VORN_RUNTIME_DIR", base + "/vorn-" + std::to_string(::getuid()));
}
std::string DataDirectory() {
  return EnvOr("VORN_DATA_DIR", EnvOr("HOME", "/tmp") + "/.local/share/vorn");
}

}  // namespace win32
