/*
 * Checks handles, events, file opening and status mapping through the public Win32 calls. The
 * event tests use real threads and short sleeps, so their order of signals and pauses matters.
 */
#include <gtest/gtest.h>

#include <thread>

#include "win32/file.h"

using namespace win32;

TEST(Handles, StaleHandleIsRefused) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  // The value of a closed handle must be recognised as stale by both a second close and a wait.
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

TEST(Events, AutoResetReleasesOneWaiterPerSignal) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      if (WaitForSingleObject(e, 2000) == WAIT_OBJECT_0) ++woken;
    });
  // Gives the three threads time to block before the first signal.
  Sleep(50);
  SetEvent(e);
  Sleep(100);
  EXPECT_EQ(woken.load(), 1);
  SetEvent(e);
  // An auto-reset event holds at most one pending signal, so a waiter must consume this one before
  // the next SetEvent or the two would merge.
  Sleep(50);
  SetEvent(e);
  for (auto& t : threads) t.join();
  EXPECT_EQ(woken.load(), 3);
  CloseHandle(e);
}

TEST(Events, WaitAnyReportsIndexAndWaitAllNeedsAll) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[] = {a, b};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10), WAIT_TIMEOUT);
  SetEvent(b);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10), WAIT_OBJECT_0 + 1);
  // b is manual-reset and still signalled after the wait above; only a is missing.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
  std::thread t([&] { Sleep(30); SetEvent(a); });
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 2000), WAIT_OBJECT_0);
  t.join();
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Events, NamedEventsAreSharedInTheProcess) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "Test_Named_Event");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE b = CreateEventA(nullptr, TRUE, FALSE, "Test_Named_Event");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);
  // Closing the last handle ends the name, so opening it finds nothing.
  EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "Test_Named_Event"), nullptr);
}

TEST(Files, UnclaimedNameFailsAndStatusesMap) {
  EXPECT_EQ(CreateFileA("\\\\?\\nothing", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(NtStatusToWin32Error(static_cast<NTSTATUS>(0xC000000D)), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(NtStatusToWin32Error(static_cast<NTSTATUS>(0xC0000120)), ERROR_OPERATION_ABORTED);
}
