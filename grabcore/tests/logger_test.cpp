// The library logger: one rotating file per process chosen by the named
// index locks, and the same record as a UDP datagram on the loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <thread>
#include <vector>

#include "Grabcore.h"
#include "NamedProcessMutex.h"
#include "ZunLogger.h"
#include "cxp_config_record.h"
#include "cxp_internal.h"
#include "cxp_log.h"
#include "private_loopback.h"
#include "test_board.h"
#include "win32/registry.h"
#include "win32/socket.h"
#include "win32/system.h"

namespace {

// Every test process's logger sends to the one port: this process listens on
// a loopback of its own where it may, so that other processes' records
// neither take the port nor crowd ours out of the listener's queue.
const bool kOwnLoopback = (usePrivateLoopback(), true);

std::string ReadText(const std::wstring& windowsPath) {
  std::ifstream in(win32::HostPath(win32::Utf8FromWide(windowsPath)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring LogDirectory() {
  wchar_t* base = nullptr;
  win32::SHGetKnownFolderPath(win32::FOLDERID_LocalAppData, 0, nullptr, &base);
  std::wstring dir = std::wstring(base ? base : L"") + L"\\Dededaz_O\\Grabber";
  win32::CoTaskMemFree(base);
  return dir;
}

TEST(Logger, FileAndDatagramCarryTheSameRecord) {
  UseTestFamilies(0, 0, 0);
  zunlog::Close();
  // Take the first free log index ourselves: the logger must pick another.
  NamedProcessMutex held;
  int heldIndex = -1;
  for (int i = 0; i < 10 && heldIndex < 0; ++i) {
    held.SetName(LogDirectory() + L"\\GrabcoreLogs" + std::to_wstring(i) + L".txt.lck");
    if (held.TryLock() == 0) heldIndex = i;
  }
  ASSERT_GE(heldIndex, 0);

  win32::UdpSocket listener;
  ASSERT_TRUE(listener.Bind("127.0.0.1", zunlog::kUdpPort));
  unsigned count = 0;
  ASSERT_EQ(VornGetBoardCount(2, &count), 1);  // creates the logger
  ASSERT_TRUE(zunlog::Ready());
  const std::wstring file = zunlog::CurrentFile();
  EXPECT_EQ(file.find(L"\\Logs" + std::to_wstring(heldIndex) + L".txt"), std::wstring::npos);
  EXPECT_NE(file.find(LogDirectory() + L"\\Logs"), std::wstring::npos);

  const std::string marker = "marker-" + std::to_string(win32::GetCurrentProcessId());
  ZLOG_WARN("LoggerTest", "{} value:{:#x}", marker, 0x2a);
  std::string datagram;
  // Without a loopback of its own, other test processes log to this port:
  // skip their datagrams until ours arrives or the deadline passes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (datagram.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    char buffer[2048];
    long n = listener.ReceiveFrom(buffer, sizeof buffer, 200);
    datagram = n > 0 ? std::string(buffer, n) : std::string();
  }
  ASSERT_NE(datagram.find(marker), std::string::npos);
  const std::regex record(R"(\[warning \]\|\d+ *\|\{\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d{6}\}<LoggerTest:\d+> marker-\d+ value:0x2a\r?\n)");
  EXPECT_TRUE(std::regex_match(datagram, record)) << datagram;

  // A burst goes out in batches from the worker: each record must still
  // arrive as its own datagram, in the order logged.
  {
    const std::string burst = "burst-" + std::to_string(win32::GetCurrentProcessId()) + " #";
    constexpr int kRecords = 100;  // well inside the listener's receive buffer
    for (int i = 0; i < kRecords; ++i) ZLOG_INFO("LoggerTest", "{}{}", burst, i);
    std::vector<int> seen;
    const auto burstDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < kRecords && std::chrono::steady_clock::now() < burstDeadline) {
      char buffer[2048];
      long n = listener.ReceiveFrom(buffer, sizeof buffer, 200);
      const std::string burstDatagram = n > 0 ? std::string(buffer, n) : std::string();
      const size_t at = burstDatagram.find(burst);
      if (at == std::string::npos) continue;  // another test process's record
      EXPECT_EQ(burstDatagram.find(burst, at + 1), std::string::npos)
          << "two records in one datagram";
      seen.push_back(std::stoi(burstDatagram.substr(at + burst.size())));
    }
    std::vector<int> expected(kRecords);
    for (int i = 0; i < kRecords; ++i) expected[i] = i;
    EXPECT_EQ(seen, expected);
  }

  zunlog::Close();  // writes the queued records
  const std::string text = ReadText(file);
  EXPECT_NE(text.find(datagram), std::string::npos);
  EXPECT_NE(text.find("> Get board count, type:2 status:0x1"), std::string::npos);
  EXPECT_NE(text.find("<ZunLogger:"), std::string::npos);
  EXPECT_NE(text.find("> Close this log."), std::string::npos);

  // Closed: calls are dropped; the next count call creates a new logger
  // (on the freed index unless another process took it meanwhile).
  EXPECT_FALSE(zunlog::Ready());
  ZLOG_INFO("LoggerTest", "dropped {}", marker);
  ASSERT_EQ(VornGetBoardCount(2, &count), 1);
  EXPECT_TRUE(zunlog::Ready());
  zunlog::Close();
  EXPECT_EQ(ReadText(file).find("dropped"), std::string::npos);

  // "LogCount" 0 turns logging off; the exports work all the same. Part of
  // this test because the registry is shared by the test processes.
  win32::HKEY key = nullptr;
  if (win32::RegCreateKeyExA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", 0, nullptr, 0,
                             win32::KEY_ALL_ACCESS, nullptr, &key, nullptr) != win32::ERROR_SUCCESS) {
    std::cout << "registry key cannot be created here; LogCount step not run\n";
    return;
  }
  win32::DWORD zero = 0;
  win32::RegSetValueExA(key, "LogCount", 0, win32::REG_DWORD, reinterpret_cast<win32::BYTE*>(&zero), 4);
  EXPECT_EQ(VornGetBoardCount(0, &count), 1);
  EXPECT_FALSE(zunlog::Ready());
  win32::RegDeleteValueA(key, "LogCount");
  win32::RegCloseKey(key);
  zunlog::Close();
}

// Closes the logger and lets a count call create a new one; its file, or
// empty when none was created.
std::wstring NewLogger() {
  UseTestFamilies(0, 0, 0);
  zunlog::Close();
  unsigned count = 0;
  if (VornGetBoardCount(2, &count) != 1 || !zunlog::Ready()) return {};
  return zunlog::CurrentFile();
}

// The board families write their records into the library's log like the
// core does, not to a logger of their own.
TEST(Logger, BoardFamilyRecordsReachTheLibraryLog) {
  const std::wstring file = NewLogger();
  ASSERT_FALSE(file.empty());
  const uint8_t byte = 0;
  EXPECT_NE(zun_cxp::WriteCfgFile(win32::DataDirectory() + "/no/such/folder/x.trcf", &byte, 1,
                                 zun_cxp::RecordLog{"ZunBoardCXPPCIe", "ZunCXPBoard", false}),
            1);
  zunlog::Close();
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("<ZunBoardCXPPCIe:"), std::string::npos) << text;
  EXPECT_NE(text.find("ZunCXPBoard => WriteCfgFile fail to open file"), std::string::npos);
}

// The logger lives while boards are open: closing one of two boards keeps
// it; the last close ends it, its file ending with the close record. The
// next count makes a new logger, which writes its own records.
TEST(Logger, TheLastCloseEndsTheLoggerAndTheNextCountMakesANewOne) {
  const std::wstring first = NewLogger();
  ASSERT_FALSE(first.empty());
  UseTestFamilies(2, 0, 0);
  VORN_BOARD_HANDLE a = VornOpen(2, 0), b = VornOpen(2, 1);
  ASSERT_NE(a, VORN_INVALID_HANDLE);
  ASSERT_NE(b, VORN_INVALID_HANDLE);
  EXPECT_EQ(VornClose(a), 1);
  EXPECT_TRUE(zunlog::Ready());
  EXPECT_EQ(zunlog::CurrentFile(), first);
  EXPECT_EQ(VornClose(b), 1);
  EXPECT_FALSE(zunlog::Ready());
  EXPECT_TRUE(zunlog::CurrentFile().empty());
  const std::string closed = ReadText(first);
  const size_t end = closed.rfind("Close this log.");
  ASSERT_NE(end, std::string::npos) << closed;
  EXPECT_EQ(closed.find('\n', end), closed.size() - 1) << "a record after the close";

  unsigned count = 0;
  ASSERT_EQ(VornGetBoardCount(2, &count), 1);
  EXPECT_TRUE(zunlog::Ready());
  const std::wstring second = zunlog::CurrentFile();
  ASSERT_FALSE(second.empty());
  zunlog::Close();
  // The new logger may take the same file again: its records follow the old.
  const std::string text = ReadText(second);
  EXPECT_NE(text.find("Get board count, type:2 status:0x1", second == first ? closed.size() : 0), std::string::npos)
      << text;
}

// Records logged below the threshold (debug) are dropped, whichever way a
// family reaches the logger; records at info and above are written.
TEST(Logger, DebugRecordsAreDropped) {
  const std::wstring file = NewLogger();
  ASSERT_FALSE(file.empty());
  struct Case {
    const char* text;
    bool written;
  } cases[] = {{"family debug record", false}, {"family info record", true},
               {"core debug record", false},   {"core warn record", true}};
  ZUN_LOG_AS("ZunBoardCXPPCIe", debug, "{}", cases[0].text);
  ZUN_LOG_AS("ZunBoardCXPPCIe", info, "{}", cases[1].text);
  zunlog::Log(zunlog::Level::debug, "exports", 1, "{}", cases[2].text);
  zunlog::Log(zunlog::Level::warn, "exports", 2, "{}", cases[3].text);
  zunlog::Close();
  const std::string text = ReadText(file);
  for (const Case& c : cases) EXPECT_EQ(text.find(c.text) != std::string::npos, c.written) << c.text;
}

// Threads that log more than the queue holds wait for room and go on: every
// record reaches the file, each thread's in the order it logged them.
TEST(Logger, OverfullQueueKeepsEveryRecord) {
  const std::wstring file = NewLogger();
  ASSERT_FALSE(file.empty());
  // The file is appended to run after run: this run's records carry a mark of their own.
  const std::string run = std::to_string(win32::GetCurrentProcessId()) + "-" +
                          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  constexpr int kThreads = 4, kRecords = 12000;  // 48,000 records: past the 32,768 the queue holds
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &run] {
      for (int i = 0; i < kRecords; ++i) ZLOG_INFO("LoggerTest", "flood {} t{} #{}.", run, t, i);
    });
  for (auto& thread : threads) thread.join();
  zunlog::Close();  // writes what is still queued
  const std::string text = ReadText(file);
  for (int t = 0; t < kThreads; ++t) {
    const std::string prefix = "> flood " + run + " t" + std::to_string(t) + " #";
    int expected = 0;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1), ++expected)
      ASSERT_EQ(std::stoi(text.substr(at + prefix.size(), 8)), expected) << "thread " << t;
    EXPECT_EQ(expected, kRecords) << "thread " << t;
  }
}

TEST(Logger, DirectoryCreation) {
  const std::wstring base = win32::WideFromUtf8(win32::DataDirectory()) + L"\\made";
  struct Case {
    std::wstring path;
    std::wstring created;
  } cases[] = {
      {base + L"\\a\\b", base + L"\\a\\b"},
      {base + L"\\c\\file.txt", base + L"\\c"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(zunlog::CreateDirectoryPath(c.path));
    EXPECT_TRUE(std::filesystem::is_directory(win32::HostPath(win32::Utf8FromWide(c.created))));
  }
  EXPECT_TRUE(zunlog::CreateDirectoryPath(L".\\"));
}

// The installation directory: the "Directory" string of the library's key,
// up to 1,024 bytes; empty when it is missing, too long or not a string.
TEST(Logger, InstallationDirectoryFromTheLibraryKey) {
  using namespace win32;
  const char* key = "SOFTWARE\\MOLB\\VornLibrary";
  const std::string longest(1023, 'd');  // 1,024 bytes with its terminator
  struct Case {
    const char* name;
    std::string value;
    DWORD type;
    std::wstring expected;
  } cases[] = {
      {"plain", "C:\\Vorn", REG_SZ, L"C:\\Vorn"},
      {"longest", longest, REG_SZ, std::wstring(longest.begin(), longest.end())},
      {"too long", longest + "d", REG_SZ, L""},
      {"not a string", "\x01\x02\x03\x04", REG_DWORD, L""},
  };
  for (const Case& c : cases) {
    const DWORD size = c.type == REG_SZ ? static_cast<DWORD>(c.value.size() + 1) : 4;
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, "Directory", c.type, c.value.c_str(), size), ERROR_SUCCESS);
    zunlog::ReadInstallationDirectory();
    EXPECT_EQ(zunlog::InstallationDirectory(), c.expected) << c.name;
  }
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
  zunlog::ReadInstallationDirectory();
  EXPECT_EQ(zunlog::InstallationDirectory(), L"");
}

}  // namespace
