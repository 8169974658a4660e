/*
 * Checks mutexes between threads of one process and, through names, between processes. Ownership
 * belongs to a thread, so the cases start a second thread or a forked child whenever they ask
 * whether a mutex is free. Pipes put the steps of parent and child in order, and the child's exit
 * code reports which of its checks failed.
 */
#include "win32/sync.h"

#include <gtest/gtest.h>

#include <thread>

#include "child.h"

namespace win32 {
namespace {

// Names are shared between processes, so the process id keeps two runs at the same time apart.
// Cases that fork build the name before the fork; built in the child, it would carry another id.
std::string UniqueName(const char* what) {
  return std::string("Vorn_Test_") + what + "_" + std::to_string(::getpid());
}

TEST(Mutex, OwnershipIsRecursivePerThread) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  // The second wait by the owner succeeds at once and must be matched by a second release.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  std::thread other([&] {
    // Only another thread can see that the mutex is held; a wait from this one would just deepen
    // its ownership.
    EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(m));
  // One release of two leaves it held.
  std::thread stillHeld([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT); });
  stillHeld.join();
  EXPECT_TRUE(ReleaseMutex(m));
  // The count is back at zero, so a third release is refused, as it is for a thread that never
  // owned it.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  std::thread freeNow([&] {
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
  });
  freeNow.join();
  CloseHandle(m);
}

TEST(Mutex, WaiterGetsItOnRelease) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  DWORD result = WAIT_FAILED;
  std::thread waiter([&] {
    result = WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
  });
  // Gives the waiter time to block first. The outcome is the same if it comes late, as it then
  // finds the mutex free.
  Sleep(10);
  EXPECT_TRUE(ReleaseMutex(m));
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST(Mutex, ThreadEndingWhileOwningAbandonsIt) {
  // Runs the same steps for an unnamed and a named mutex, since both must notice an owner that is
  // gone.
  for (const char* name : {static_cast<const char*>(nullptr), "abandon"}) {
    SCOPED_TRACE(name ? "named" : "unnamed");
    std::string n = name ? UniqueName(name) : "";
    HANDLE m = CreateMutexA(nullptr, FALSE, name ? n.c_str() : nullptr);
    std::thread owner([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); });
    owner.join();
    // WAIT_ABANDONED still hands over ownership, which is why the release after it must succeed.
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // no longer abandoned
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
  }
}

TEST(Mutex, NamesExistWhileAHandleIsOpen) {
  std::string name = UniqueName("exists");
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE a = CreateMutexA(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // The last error is the only sign that the name was already there, since a valid handle comes
  // back either way. It has to be read before another call changes it.
  HANDLE b = CreateMutexA(nullptr, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // initialOwner is ignored for an existing name.
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    ReleaseMutex(a);
  });
  other.join();
  HANDLE c = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_NE(c, nullptr);
  // The name goes with the last of the three handles, so the open below fails and the create after
  // it starts afresh.
  for (HANDLE h : {a, b, c}) CloseHandle(h);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
  HANDLE d = CreateMutexA(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(d);
}

TEST(Mutex, WaitAllTakesBothOrNeither) {
  std::string name = UniqueName("all");
  HANDLE named = CreateMutexA(nullptr, FALSE, name.c_str());
  HANDLE plain = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE both[] = {named, plain};
  // This thread owns the plain mutex throughout, so the probes need threads of their own: here the
  // wait for both would succeed by recursion.
  std::thread holder([&] {
    WaitForSingleObject(plain, 0);
    HANDLE h[] = {named, plain};
    // The named one is free but the plain one is held: neither is taken.
    std::thread probe([&] { EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, 20), WAIT_TIMEOUT); });
    probe.join();
    std::thread named_free([&] {
      // Shows that the timed-out wait for both did not keep the named mutex.
      EXPECT_EQ(WaitForSingleObject(named, 0), WAIT_OBJECT_0);
      ReleaseMutex(named);
    });
    named_free.join();
    ReleaseMutex(plain);
  });
  holder.join();
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 100), WAIT_OBJECT_0);
  ReleaseMutex(named);
  ReleaseMutex(plain);
  CloseHandle(named);
  CloseHandle(plain);
}

// Across processes: the child owns or opens the name while the parent tests.
TEST(NamedMutex, AnotherProcessHoldsAndReleases) {
  std::string name = UniqueName("cross");
  test::Pipe toParent, toChild;
  pid_t child = test::StartChild([&] {
    HANDLE m = CreateMutexA(nullptr, TRUE, name.c_str());
    // An existing name would mean that the child does not own the mutex, so this counts as a
    // failure too.
    if (!m || GetLastError() != ERROR_SUCCESS) return 1;
    toParent.Send();
    toChild.Receive();
    ReleaseMutex(m);
    toParent.Send();
    toChild.Receive();  // keep the name open until the parent is done
    CloseHandle(m);
    return 0;
  });
  toParent.Receive();
  HANDLE m = CreateMutexA(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // The child holds it until it receives the byte sent next, so this wait must run out.
  EXPECT_EQ(WaitForSingleObject(m, 30), WAIT_TIMEOUT);
  toChild.Send();
  toParent.Receive();
  EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  toChild.Send();
  EXPECT_EQ(test::JoinChild(child), 0);
  CloseHandle(m);
}

TEST(NamedMutex, WaiterInAnotherProcessIsWokenByRelease) {
  std::string name = UniqueName("wake");
  test::Pipe created, waiting;
  // Forked before the mutex exists, so the child has to reach it by name rather than through
  // anything inherited.
  pid_t child = test::StartChild([&] {
    if (!created.Receive()) return 1;
    HANDLE c = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    if (!c) return 2;
    // Proves that the mutex is held before the parent is told to release it. The long wait below
    // then normally begins while it is still owned, and has to be ended by the release.
    if (WaitForSingleObject(c, 0) != WAIT_TIMEOUT) return 3;
    waiting.Send();
    return WaitForSingleObject(c, 5000) == WAIT_OBJECT_0 ? 0 : 4;
  });
  HANDLE m = CreateMutexA(nullptr, TRUE, name.c_str());
  created.Send();
  EXPECT_TRUE(waiting.Receive());
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(test::JoinChild(child), 0);
  CloseHandle(m);
}

TEST(NamedMutex, OwnerProcessDyingAbandonsIt) {
  std::string name = UniqueName("dies");
  test::Pipe owned, opened;
  pid_t child = test::StartChild([&] {
    HANDLE c = CreateMutexA(nullptr, TRUE, name.c_str());
    if (!c) return 1;
    owned.Send();
    opened.Receive();
    ::_exit(0);  // dies owning it
  });
  ASSERT_TRUE(owned.Receive());
  // Opened while the child is still alive: without this handle the name would go with the child,
  // and there would be nothing left to report as abandoned.
  HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
  opened.Send();
  EXPECT_EQ(test::JoinChild(child), 0);
  EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(NamedMutex, NameVanishesWithTheLastProcess) {
  std::string name = UniqueName("gone");
  test::Pipe created, done;
  pid_t child = test::StartChild([&] {
    HANDLE c = CreateMutexA(nullptr, FALSE, name.c_str());
    created.Send();
    done.Receive();
    CloseHandle(c);
    return 0;
  });
  created.Receive();
  HANDLE open = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  EXPECT_NE(open, nullptr);
  // Leaves the child's handle as the last one, so its closing must remove the name for this
  // process as well.
  CloseHandle(open);
  done.Send();
  EXPECT_EQ(test::JoinChild(child), 0);
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace win32
