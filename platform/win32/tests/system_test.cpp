/*
 * Covers the environment, library, folder, text, clock, socket and priority calls of the layer,
 * each case standing by itself. Many checks concern the sizes and last errors that callers rely
 * on. The priority cases compare the layer's levels with the nice values Linux reports for single
 * threads, and accept a refusal where the process lacks the privilege to raise them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "win32/socket.h"
#include "win32/system.h"
#include "win32/time.h"

namespace win32 {
namespace {

TEST(Environment, SizesFollowThePlatform) {
  ASSERT_TRUE(SetEnvironmentVariableA("VORN_TEST_VAR", "abcd"));
  char buf[8];
  // The result has two meanings: on success it is the length without the terminator, and when the
  // buffer is too small it is the size needed with it. For "abcd" that gives 4 and 5, so a result
  // not below the capacity means nothing usable was copied.
  EXPECT_EQ(GetEnvironmentVariableA("VORN_TEST_VAR", buf, 4), 5u);  // needed, with terminator
  EXPECT_EQ(GetEnvironmentVariableA("VORN_TEST_VAR", buf, 5), 4u);
  EXPECT_STREQ(buf, "abcd");
  // A null value removes the variable, which is different from setting it to an empty text.
  ASSERT_TRUE(SetEnvironmentVariableA("VORN_TEST_VAR", nullptr));
  EXPECT_EQ(GetEnvironmentVariableA("VORN_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

// Windows library names are turned into host names: the folder stays with forward slashes, the
// file gains "lib" in front, and .dll in either case becomes .so. A name that is already a host
// name passes unchanged.
TEST(Libraries, NamesAndTheLayerItself) {
  struct Case {
    const char* windows;
    const char* host;
  } cases[] = {
      {"Wiremaker.dll", "libWiremaker.so"},
      {"C:\\Program Files\\Vorn\\clserabc.DLL", "C:/Program Files/Vorn/libclserabc.so"},
      {"libm.so.6", "libm.so.6"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostLibraryName(c.windows), c.host);

  // Looking up kernel32 leads to functions of the layer itself, for callers that fetch them by
  // name at run time.
  HMODULE k = GetModuleHandleA("kernel32");
  ASSERT_NE(k, nullptr);
  auto native = reinterpret_cast<void (*)(SYSTEM_INFO*)>(GetProcAddress(k, "GetNativeSystemInfo"));
  ASSERT_NE(native, nullptr);
  SYSTEM_INFO info;
  native(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  auto wow = reinterpret_cast<BOOL (*)(HANDLE, BOOL*)>(GetProcAddress(k, "IsWow64Process"));
  // Starts as TRUE so that a call that leaves it untouched is caught.
  BOOL isWow = TRUE;
  ASSERT_TRUE(wow && wow(GetCurrentProcess(), &isWow));
  EXPECT_FALSE(isWow);
  EXPECT_EQ(GetProcAddress(k, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  EXPECT_EQ(LoadLibraryA("NoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE m = LoadLibraryA("libm.so.6");
  ASSERT_NE(m, nullptr);
  EXPECT_NE(GetProcAddress(m, "cos"), nullptr);
  char path[512];
  DWORD n = GetModuleFileNameA(m, path, sizeof path);
  EXPECT_GT(n, 0u);
  EXPECT_NE(std::string(path).find("libm"), std::string::npos);
  // A capacity of 4 leaves room for 3 characters and the terminator. The return value equals the
  // capacity, so the last error is what marks the path as cut.
  EXPECT_EQ(GetModuleFileNameA(m, path, 4), 4u);  // cut
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::strlen(path), 3u);
  EXPECT_TRUE(FreeLibrary(m));

  // A null module stands for the running program, so the expected name is that of this test's
  // executable.
  n = GetModuleFileNameA(nullptr, path, sizeof path);
  EXPECT_EQ(std::filesystem::path(path).filename(), "win32_system_test");
}

TEST(KnownFolders, LocalApplicationDataIsTheDataDirectory) {
  wchar_t* wide = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &wide), S_OK);
  // Both the wide and the narrow folder call must agree with DataDirectory(), or callers of one
  // would not find the files of the other.
  EXPECT_EQ(Utf8FromWide(wide), DataDirectory());
  EXPECT_TRUE(std::filesystem::is_directory(DataDirectory()));
  CoTaskMemFree(wide);
  char path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), DataDirectory());
  KNOWNFOLDERID unknown{1, 2, 3, {4}};
  EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &wide), E_INVALIDARG);
  // After the free above, wide still holds the old pointer, so a null here shows that the failing
  // call cleared it.
  EXPECT_EQ(wide, nullptr);
}

TEST(Text, ConversionsRoundTrip) {
  const std::string utf8 = "Dededaz_O \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x93\xB7";
  std::wstring wide = WideFromUtf8(utf8);
  // Ten ASCII characters including the first space, two Chinese ones, a space and one emoji make
  // 14. The emoji counts once because wchar_t has 32 bits on Linux; in UTF-16 it would take two
  // units.
  EXPECT_EQ(wide.size(), 14u);
  EXPECT_EQ(Utf8FromWide(wide), utf8);
  // The two Chinese characters in code page 936.
  const wchar_t chinese[] = L"\u4E2D\u6587";
  char gbk[8] = {};
  int n = WideCharToMultiByte(CP_GBK, 0, chinese, -1, gbk, sizeof gbk, nullptr, nullptr);
  // With a source length of -1 the terminator is converted and counted too: two characters of 2
  // bytes each plus 1 make 5.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::string(gbk), "\xD6\xD0\xCE\xC4");
  wchar_t back[8] = {};
  // With no output buffer the call only reports the size needed, here two characters and the
  // terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, gbk, -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_GBK, 0, gbk, -1, back, 8), 3);
  EXPECT_EQ(std::wstring(back), chinese);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xFF\xFE", 2, back, 8), 0);  // invalid input
  EXPECT_EQ(HostPath("a\\b\\c.ini"), "a/b/c.ini");
}

TEST(Time, CounterAndSpinWait) {
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  // At ten million ticks a second one tick is 100 ns, so the 500 microseconds waited below must
  // show as at least 5000 ticks.
  EXPECT_EQ(f.QuadPart, 10'000'000);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  uint64_t waited = SpinWaitMicroseconds(500);
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  EXPECT_GE(waited, 500u);
  EXPECT_GE(b.QuadPart - a.QuadPart, 5000);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  // The two 32-bit halves are joined into one count of 100 ns units since 1601.
  uint64_t t = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  EXPECT_GT(t, 133000000000000000ULL);  // after 2022
}

TEST(Udp, DatagramsOnTheLoopback) {
  UdpSocket listener, sender;
  // Port 0 lets the system choose a free one, so runs side by side do not collide; the sender
  // learns it from LocalPort().
  ASSERT_TRUE(listener.Bind("127.0.0.1", 0));
  uint16_t port = listener.LocalPort();
  ASSERT_NE(port, 0);
  char buf[64];
  // A timeout of 0 does not block, and having no datagram is reported as 0, distinct from the -1
  // of an error.
  EXPECT_EQ(listener.ReceiveFrom(buf, sizeof buf, 0), 0);  // nothing yet
  ASSERT_EQ(sender.SendTo("127.0.0.1", port, "[info    ]|1|x", 14), 14);
  std::string from;
  // Waits up to two seconds, since delivery need not be finished when SendTo returns.
  long n = listener.ReceiveFrom(buf, sizeof buf, 2000, &from);
  ASSERT_EQ(n, 14);
  EXPECT_EQ(std::string(buf, 14), "[info    ]|1|x");
  EXPECT_EQ(from, "127.0.0.1");
  EXPECT_EQ(sender.SendTo("not an address", port, "x", 1), -1);
}

// A lower level always goes through; a raised one needs the privilege, and
// without it the thread keeps its level.
TEST(ThreadPriority, ChangesTheCallingThreadOnly) {
  const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  // Runs in a thread of its own because a lowered level might not be raised again without the
  // privilege, which would carry over into the cases that follow.
  std::thread([] {
    ASSERT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 5);
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) {
      EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), -20);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
      // The refused raise must leave the value set before it, not fall back to normal.
      EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 5);
    }
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }).join();
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), before);  // this thread untouched
}

// The class reaches every thread of the process, one started before it too,
// and a thread started afterwards inherits it; thread levels count from it.
TEST(PriorityClass, ReachesEveryThreadOfTheProcess) {
  // A thread handle is refused where a process handle is needed.
  EXPECT_FALSE(SetPriorityClass(GetCurrentThread(), HIGH_PRIORITY_CLASS));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x10));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Linux keeps a nice value for each thread, so this reads that of whichever thread calls it.
  auto nice = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
  std::mutex lock;
  std::condition_variable changed;
  bool classSet = false;
  // Nice values run from -20 to 19, so 99 shows up if the thread never stored its own.
  int earlierThreadNice = 99;
  std::thread earlier([&] {
    std::unique_lock hold(lock);
    // Holds the thread back until the class is set, so that it reads its nice value after the
    // change though it was started before it.
    changed.wait(hold, [&] { return classSet; });
    earlierThreadNice = nice();
  });
  const BOOL raised = SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  {
    std::lock_guard hold(lock);
    // Set under the lock so that the waiting thread cannot miss the wake-up between checking the
    // flag and going to sleep.
    classSet = true;
  }
  changed.notify_all();
  // Joined before the early return below, since destroying a thread object that is still joinable
  // ends the program.
  earlier.join();
  if (!raised) {
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);  // no privilege to raise
    return;
  }
  EXPECT_EQ(nice(), -10);
  EXPECT_EQ(earlierThreadNice, -10);
  // A later thread inherits the class; its own levels count from the class.
  int laterThreadNice = 99, belowNormalNice = 99;
  std::thread([&] {
    laterThreadNice = nice();
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    belowNormalNice = nice();
  }).join();
  EXPECT_EQ(laterThreadNice, -10);
  // The class gives -10 and the level below normal adds 5, which makes -5.
  EXPECT_EQ(belowNormalNice, -5);
  // Puts the process back to normal, so that later cases in this program do not start from the
  // raised class.
  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(nice(), 0);
}

}  // namespace
}  // namespace win32
