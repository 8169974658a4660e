// The engine end to end: sources, the worker, and batches delivered on the
// test's thread through the executor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <regex>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "debug_stream.h"
#include "log_sources.h"
#include "temp_dir.h"
#include "udp_source.h"
#include "win32/process.h"

namespace tracelook {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::vector<std::string> Messages(const std::vector<LogLine>& lines) {
  std::vector<std::string> out;
  for (const LogLine& l : lines) out.push_back(l.message);
  return out;
}

struct EngineTest : ::testing::Test {
  TempDir temp{"tracelook_engine"};
  const fs::path& dir = temp.path;
  std::unique_ptr<LogSources> engine;
  std::vector<LogLine> lines;
  std::vector<std::pair<Clock::time_point, std::size_t>> batches;
  // Every call of the update slot, an empty one included.
  std::vector<std::pair<Clock::time_point, std::size_t>> updates;

  void SetUp() override {
    engine = std::make_unique<LogSources>();
    engine->SubscribeToUpdate([this] {
      std::vector<LogLine> batch = engine->CollectLines();
      updates.emplace_back(Clock::now(), batch.size());
      if (batch.empty()) return false;
      batches.emplace_back(Clock::now(), batch.size());
      lines.insert(lines.end(), batch.begin(), batch.end());
      return true;
    });
  }
  void TearDown() override { engine.reset(); }
  // Runs the executor until the predicate holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    Clock::time_point until = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() >= until) return false;
      engine->Executor().PumpMessages(20ms);
    }
    return true;
  }
  bool HasMessage(const std::string& text) {
    for (const LogLine& l : lines) {
      if (l.message == text) return true;
    }
    return false;
  }
  // Appends numbered lines to `p` until the engine delivers one, then waits
  // for the last: the worker has prepared the reader at the file's end and
  // takes every line appended after. Forgets what it collected.
  bool Tailing(const fs::path& p) {
    int written = 0;
    auto seen = [&](int n) { return HasMessage("tailing " + std::to_string(n)); };
    auto any = [&] {
      for (int n = 1; n <= written; ++n)
        if (seen(n)) return true;
      return false;
    };
    for (Clock::time_point until = Clock::now() + 20s; !any() && Clock::now() < until;) {
      std::ofstream(p, std::ios::app) << "tailing " << ++written << '\n';
      PumpUntil(any, 200ms);
    }
    const bool taken = any() && PumpUntil([&] { return seen(written); });
    lines.clear();
    batches.clear();
    updates.clear();
    return taken;
  }
};

TEST_F(EngineTest, TailedFileAt10000LinesPerSecondArrivesInBatches) {
  fs::path p = dir / "Logs0.txt";
  std::ofstream(p) << "existing\n";
  ASSERT_NE(engine->AddLogFileReader(p.wstring()), nullptr);
  // Let the worker prepare the reader at the file's end before writing.
  ASSERT_TRUE(Tailing(p));
  // A hundred lines every 10 ms.
  constexpr int kLines = 10000;
  std::atomic<bool> written{false};
  Clock::time_point start = Clock::now();
  std::thread writer([&] {
    std::ofstream out(p, std::ios::app);
    for (int i = 0; i < kLines; ++i) {
      out << "[info]|1|{t}<w.cpp:" << i << "> line " << i << '\n';
      if (i % 100 == 99) {
        out.flush();
        std::this_thread::sleep_until(start + std::chrono::microseconds(100 * (i + 1)));
      }
    }
    written = true;
  });
  // A starved writer falls behind its pace: its lines are awaited once it is done.
  bool all = PumpUntil([&] { return written.load(); }, 60000ms) &&
             PumpUntil([&] { return lines.size() >= kLines; }, 20000ms);
  writer.join();
  Clock::time_point end = Clock::now();
  ASSERT_TRUE(all) << lines.size() << (written ? " lines" : " lines, the writer not done");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(lines[i].message, "[info]|1|{t}<w.cpp:" + std::to_string(i) + "> line " + std::to_string(i));
  // One batch per update, updates at least 40 ms apart, except that an update
  // that found nothing (the writer was starved) is followed by one more
  // update, which the next lines' update may follow at once.
  std::size_t empty = 0;
  for (std::size_t i = 1; i < updates.size(); ++i) {
    if (updates[i - 1].second == 0) ++empty;
    if (i >= 2 && updates[i - 2].second == 0) continue;
    EXPECT_GE(updates[i].first - updates[i - 1].first, 40ms) << "update " << i << " of " << updates.size();
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(end - start);
  EXPECT_LE(batches.size(), static_cast<std::size_t>(elapsed / 40ms) + 2 + empty);
  EXPECT_GT(batches.size(), 1u);
}

TEST_F(EngineTest, TruncatedFileReportsShrinkThenItsLinesAgain) {
  fs::path p = dir / "Logs1.txt";
  std::ofstream(p) << std::string(100, 'x') << '\n';
  ASSERT_NE(engine->AddLogFileReader(p.wstring()), nullptr);
  ASSERT_TRUE(Tailing(p));
  std::ofstream(p) << "short\n";
  ASSERT_TRUE(PumpUntil([&] { return HasMessage("FILE_SHRANK"); }));
  std::ofstream(p, std::ios::app) << "grown\n";
  ASSERT_TRUE(PumpUntil([&] { return HasMessage("grown"); }));
  EXPECT_EQ(Messages(lines), (std::vector<std::string>{"FILE_SHRANK", "short", "grown"}));
}

TEST_F(EngineTest, UnreadableFileIsReportedByTheLoopback) {
  fs::path p = dir / "Logs9.txt";
  EXPECT_EQ(engine->AddLogFileReader(p.wstring()), nullptr);
  std::string expected = "Unable to open '" + p.string() + "'";
  ASSERT_TRUE(PumpUntil([&] { return HasMessage(expected); }));
  EXPECT_EQ(lines.back().processName, "[internal]");
  EXPECT_EQ(lines.back().pid, 0u);
}

TEST_F(EngineTest, EndedSourceIsRemovedAtTheNextRebuild) {
  fs::path gone = dir / "gone.txt";
  auto reader = std::make_unique<FileReader>(engine->Timer(), engine->LineBuffer(), gone.wstring());
  engine->Add(std::move(reader));
  const std::string removed = "Source '" + gone.string() + "' was removed.";
  // Woken until the worker, which took the source in, has seen it end. When
  // the worker's first pass already held the source, this Add's update event
  // is still set: the rebuild follows the end at once, and the source's
  // "Stopped tailing" goes with it.
  ASSERT_TRUE(PumpUntil([&] {
    std::ofstream(dir / "other.txt") << "wakes the directory\n";
    return HasMessage("Stopped tailing " + gone.string()) || HasMessage(removed);
  }));
  fs::path p = dir / "next.txt";
  std::ofstream(p) << "x\n";
  engine->AddLogFileReader(p.wstring());
  ASSERT_TRUE(PumpUntil([&] { return HasMessage(removed); }));
}

// A source that has ended from the start; its destruction runs the given step.
class EndedSource final : public LogSource {
 public:
  EndedSource(LogSources& engine, std::function<void()> onDestroy)
      : LogSource(engine.LineBuffer(), engine.Timer(), L"ended"), onDestroy_(std::move(onDestroy)) {}
  ~EndedSource() override { onDestroy_(); }
  bool AtEnd() const override { return true; }
  HANDLE GetHandle() const override { return win32::INVALID_HANDLE_VALUE; }
  void Notify() override {}

 private:
  std::function<void()> onDestroy_;
};

// A removed source is destroyed after the engine's lock is let go: its
// destruction may wait for a thread of its own that needs the engine.
TEST_F(EngineTest, RemovedSourceIsDestroyedOutsideTheEngineLock) {
  std::thread adder;
  std::atomic<bool> addedMeanwhile{false}, destroyed{false};
  engine->Add(std::make_unique<EndedSource>(*engine, [&] {
    std::promise<void> added;
    std::future<void> done = added.get_future();
    adder = std::thread([&, promise = std::move(added)]() mutable {
      engine->Add(std::make_unique<FileReader>(engine->Timer(), engine->LineBuffer(), (dir / "x.txt").wstring()));
      promise.set_value();
    });
    addedMeanwhile = done.wait_for(2s) == std::future_status::ready;
    destroyed = true;
  }));
  ASSERT_TRUE(PumpUntil([&] { return destroyed.load(); }));
  adder.join();
  EXPECT_TRUE(addedMeanwhile);
  EXPECT_TRUE(PumpUntil([&] { return HasMessage("Source 'ended' was removed."); }));
}

TEST_F(EngineTest, MessagesAreSplitAtLineFeeds) {
  Loopback& loopback = engine->GetLoopback();
  loopback.SetAutoNewLine(false);
  EXPECT_TRUE(loopback.GetAutoNewLine());
  loopback.AddMessage(5, "p", "one\r\ntwo");
  loopback.AddMessage(5, "p", "\n");
  loopback.AddMessage(5, "p", "three\n");
  loopback.AddMessage(5, "p", "");
  loopback.SignalPending();
  ASSERT_TRUE(PumpUntil([&] { return lines.size() >= 5; }));
  PumpUntil([] { return false; }, 100ms);
  EXPECT_EQ(Messages(lines), (std::vector<std::string>{"one", "two", "", "three", ""}));
}

TEST_F(EngineTest, LinesOfSeveralSourcesShareOneBatchInOrder) {
  fs::path a = dir / "a.txt", b = dir / "b.txt";
  std::ofstream(a) << "";
  std::ofstream(b) << "";
  engine->AddLogFileReader(a.wstring());
  engine->AddLogFileReader(b.wstring());
  // Empty files are unreadable: both are reported, neither is followed.
  ASSERT_TRUE(PumpUntil([&] { return lines.size() >= 2; }));
  lines.clear();
  batches.clear();
  std::ofstream(a) << "a1\n";
  std::ofstream(b) << "b1\n";
  ASSERT_NE(engine->AddLogFileReader(a.wstring()), nullptr);
  ASSERT_NE(engine->AddLogFileReader(b.wstring()), nullptr);
  ASSERT_TRUE(Tailing(a));
  ASSERT_TRUE(Tailing(b));
  std::ofstream(a, std::ios::app) << "a2\n";
  std::ofstream(b, std::ios::app) << "b2\n";
  // Nothing is collected while this thread does not pump: both lines wait in
  // the line buffer for the one update. Which reader the worker serves first
  // depends on which change notification came first.
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(PumpUntil([&] { return lines.size() >= 2; }));
  EXPECT_EQ(batches.size(), 1u);
  std::vector<std::string> got = Messages(lines);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"a2", "b2"}));
}

TEST_F(EngineTest, LogDatagramsBecomeLines) {
  auto source = std::make_unique<UdpLogSource>(engine->LineBuffer(), engine->Timer(), 0);
  uint16_t port = source->Port();
  ASSERT_NE(port, 0);
  engine->Add(std::move(source));
  std::string record = "[info    ]|77      |{2026/12/15 10:11:12.000001}<ZunCore.cpp:12> ZunCore => opened\n";
  win32::UdpSocket sender;
  ASSERT_EQ(sender.SendTo("127.0.0.1", port, record.data(), record.size()), static_cast<long>(record.size()));
  ASSERT_TRUE(PumpUntil([&] { return !lines.empty(); }));
  EXPECT_EQ(lines[0].message, record.substr(0, record.size() - 1));
  EXPECT_EQ(lines[0].processName, "Grabcore");
  EXPECT_GT(FileTimeTicks(lines[0].systemTime), 0u);
}

// A source whose lines carry the handle of the process that sent them, and
// which keeps text after the last line feed for the next line.
class ProcessLinesSource final : public LogSource {
 public:
  ProcessLinesSource(ILineBuffer& buffer, HighResolutionTimer& timer)
      : LogSource(buffer, timer, L"process lines"), event_(CreateAutoResetEvent()) {}
  void SetAutoNewLine(bool) override {}
  bool GetAutoNewLine() const override { return false; }
  HANDLE GetHandle() const override { return event_.get(); }
  void Send(HANDLE process, const std::string& message) {
    {
      std::lock_guard lock(mutex_);
      pending_.emplace_back(process, message);
    }
    SignalEvent(event_.get());
  }
  void Notify() override {
    std::vector<std::pair<HANDLE, std::string>> lines;
    {
      std::lock_guard lock(mutex_);
      lines.swap(pending_);
    }
    for (auto& [process, message] : lines) {
      FILETIME now;
      win32::GetSystemTimeAsFileTime(&now);
      Buffer().Add(Timer().Get(), now, process, message, this);
    }
  }

 private:
  UniqueHandle event_;
  std::mutex mutex_;
  std::vector<std::pair<HANDLE, std::string>> pending_;
};

// A program that runs until its input closes.
struct RunningProgram {
  const std::string path = "/bin/cat";
  int input[2] = {-1, -1};
  pid_t pid = -1;
  std::string startedAt;  // local hh:mm:ss just before the start

  RunningProgram() {
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);  // other programs must not hold the input open
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", std::localtime(&now));
    startedAt = text;
    EXPECT_EQ(::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
  }
  void End() {
    if (input[1] >= 0) ::close(input[1]);
    input[1] = -1;
  }
  ~RunningProgram() {
    End();
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
};

TEST_F(EngineTest, EndOfAProcessFlushesItsTextAndIsReported) {
  RunningProgram program;
  auto owned = std::make_unique<ProcessLinesSource>(engine->LineBuffer(), engine->Timer());
  ProcessLinesSource* source = owned.get();
  engine->Add(std::move(owned));
  const DWORD pid = static_cast<DWORD>(program.pid);
  auto open = [&] { return win32::OpenProcess(win32::PROCESS_QUERY_LIMITED_INFORMATION | win32::SYNCHRONIZE,
                                              win32::FALSE, pid); };
  HANDLE first = open();
  ASSERT_NE(first, nullptr);
  source->Send(first, "first line\npart");
  // A second line of the same process: the engine keeps the first handle.
  source->Send(open(), " of a line");
  ASSERT_TRUE(PumpUntil([&] { return HasMessage("first line"); }));
  PumpUntil([] { return false; }, 100ms);
  program.End();
  ASSERT_TRUE(PumpUntil([&] { return lines.size() >= 3; }));

  const std::string image = fs::canonical(program.path).filename().string();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].processName, image);
  EXPECT_EQ(lines[0].pid, pid);
  EXPECT_EQ(lines[1].processName, "<flush>");
  EXPECT_EQ(lines[1].message, "part of a line");
  EXPECT_EQ(lines[1].pid, pid);
  EXPECT_EQ(lines[2].processName, image);
  EXPECT_EQ(lines[2].pid, pid);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[2].message, m,
                               std::regex(R"(<process started at (\d\d:\d\d:\d\d)\.\d\d\d has now terminated>)")))
      << lines[2].message;
  // Started within the second the test noted, or the one after it.
  const std::string started = m[1];
  if (started != program.startedAt) {
    std::tm t{};
    strptime(program.startedAt.c_str(), "%H:%M:%S", &t);
    t.tm_sec += 1;
    std::mktime(&t);
    char next[16];
    std::strftime(next, sizeof next, "%H:%M:%S", &t);
    EXPECT_EQ(started, next);
  }
}

// A handle that is not a process: no start time, and no exception that
// would cut the end-of-process report short.
TEST(ProcessTexts, UnreadableProcessHasNoStartTime) {
  EXPECT_EQ(GetProcessStartTimeText(nullptr), L"");
  EXPECT_EQ(GetProcessImageName(nullptr), L"");
}

// More processes than one wait takes: the monitor goes round them a group at
// a time, so one of the last group is reported too.
TEST(ProcessMonitor, ReportsAnEndBeyondTheFirstWaitGroup) {
  std::vector<std::unique_ptr<RunningProgram>> programs;
  std::vector<UniqueHandle> handles;
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<DWORD> ended;
  ProcessMonitor monitor;
  monitor.ProcessEnded.connect([&](DWORD pid, HANDLE) {
    std::lock_guard lock(mutex);
    ended.push_back(pid);
    cv.notify_all();
  });
  for (int i = 0; i < 70; ++i) {
    programs.push_back(std::make_unique<RunningProgram>());
    const DWORD pid = static_cast<DWORD>(programs.back()->pid);
    handles.emplace_back(win32::OpenProcess(win32::SYNCHRONIZE, win32::FALSE, pid));
    ASSERT_NE(handles.back().get(), nullptr);
    monitor.AddProcess(pid, handles.back().get());
  }
  programs[66]->End();
  std::unique_lock lock(mutex);
  cv.wait_for(lock, 10s, [&] { return !ended.empty(); });
  EXPECT_EQ(ended, std::vector<DWORD>{static_cast<DWORD>(programs[66]->pid)});
}

TEST(GuiExecutor, TimedCallsRunOnItsThreadInDueOrder) {
  GuiExecutor executor;
  std::vector<int> order;
  std::thread::id ran;
  Clock::time_point called;
  Clock::time_point done;
  // Queued before any timed call: it runs first however long the calls below
  // take (a timed call already due when it is inserted runs at once).
  executor.CallAsync([&] { order.push_back(0); });
  std::thread other([&] {
    called = Clock::now();
    executor.CallAfter(40ms, [&] {
      ran = std::this_thread::get_id();
      done = Clock::now();
      order.push_back(1);
    });
  });
  other.join();
  TimedCallId cancelled = executor.CallAfter(1h, [&] { order.push_back(99); });
  // Due before the calls below whatever time passes between the calls here:
  // the wait ends after the last of them, so this one has run by then.
  executor.CallAfter(20ms, [] { throw std::runtime_error("ignored"); });
  executor.CallAfter(60ms, [&] { order.push_back(2); });
  executor.CallAfter(60ms, [&] { order.push_back(3); });
  executor.CallAsync([] { throw std::runtime_error("kept in the future"); });
  ::testing::internal::CaptureStderr();
  // The executor's line goes through the program's debug stream: text the
  // stream holds back comes out in front of it.
  DebugStream() << "held ";
  executor.PumpMessages(0ms);
  executor.Cancel(cancelled);
  executor.Cancel(TimedCallId{&executor, 123456});
  Clock::time_point until = Clock::now() + 30s;
  while (order.size() < 4 && Clock::now() < until) executor.PumpMessages(20ms);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "held Executor: exception ignored: ignored\n");  // the debugger output
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(ran, std::this_thread::get_id());
  EXPECT_GE(done - called, 40ms);
}

TEST(HighResolutionTimer, StartsAtFirstGetAndResets) {
  HighResolutionTimer timer;
  EXPECT_EQ(timer.Get(), 0.0);
  std::this_thread::sleep_for(2ms);
  EXPECT_GT(timer.Get(), 0.0);
  timer.Reset();
  EXPECT_EQ(timer.Get(), 0.0);
}

}  // namespace
}  // namespace tracelook
