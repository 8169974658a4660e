#include "ZunLogger.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "NamedProcessMutex.h"
#include "ZunCore.h"
#include "win32/registry.h"
#include "win32/socket.h"
#include "win32/system.h"

namespace zunlog {
namespace {

constexpr const char* kLoggerName = "GrabcoreLogger-SPD";
constexpr const char* kPattern = "[%-8l]|%-8t|{%C/%m/%d %H:%M:%S.%f}%v";
constexpr uint32_t kDefaultLogSize = 0xC800000;  // 200 MiB
constexpr uint32_t kDefaultLogCount = 3;
constexpr int kLogIndexes = 10;

constexpr size_t kQueueSize = 32768;  // records the pool's queue holds
constexpr size_t kRoom = 1024;        // records a caller that found it full waits for

// Callers wait for room in the pool's queue here rather than inside it: the
// queue's own wait wakes a waiting caller for every record the worker takes,
// so a program thread that outruns the worker would sleep and wake once per
// record. A caller that finds the queue full sleeps here until the worker has
// written kRoom records (a few milliseconds); while one sleeps, later callers
// join it, so a stream of callers cannot keep a sleeping one out. A record is
// counted when its caller passes and again when the last sink has taken it.
class QueueGate {
 public:
  // Caller, before it queues one record.
  void Enter() {
    if (waiting_.load(std::memory_order_relaxed) == 0 && InFlight() < kQueueSize) {
      queued_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    std::unique_lock lock(mutex_);
    waiting_.fetch_add(1);
    room_.wait(lock, [this] { return InFlight() <= kQueueSize - kRoom; });
    waiting_.fetch_sub(1);
    queued_.fetch_add(1, std::memory_order_relaxed);
  }
  // Worker, once a record has gone through every sink.
  void Written() {
    written_.fetch_add(1);
    if (waiting_.load() == 0 || InFlight() > kQueueSize - kRoom) return;
    std::lock_guard lock(mutex_);  // a caller between its test and its sleep holds it
    room_.notify_all();
  }

 private:
  // Written first: every record it counts was counted as queued before, so
  // the later read of queued_ is never the smaller.
  uint64_t InFlight() const {
    const uint64_t written = written_.load();
    return queued_.load() - written;
  }

  alignas(64) std::atomic<uint64_t> queued_{0};   // callers
  alignas(64) std::atomic<uint64_t> written_{0};  // worker
  std::atomic<unsigned> waiting_{0};
  std::mutex mutex_;
  std::condition_variable room_;
};

// Sends every formatted record as one datagram to the local log listener.
// The logger's worker formats the record and hands it to the sink's own
// sender thread, which sends what has gathered in batches of one system call,
// so the file and the socket work side by side. Every datagram is kept: a
// full backlog makes the worker wait; the destructor sends what is left.
class UdpSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  explicit UdpSink(std::shared_ptr<QueueGate> gate)
      : gate_(std::move(gate)), sender_([this] { SendLoop(); }) {}
  ~UdpSink() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    ready_.notify_one();
    sender_.join();
  }

 protected:
  // The last sink: the record leaves the gate's count here, also when it fails.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    struct Written {
      QueueGate& gate;
      ~Written() { gate.Written(); }
    } written{*gate_};
    formatted_.clear();
    formatter_->format(msg, formatted_);
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return ends_.size() < kBacklog; });
    const bool wasEmpty = ends_.empty();
    bytes_.append(formatted_.data(), formatted_.size());
    ends_.push_back(bytes_.size());
    lock.unlock();
    if (wasEmpty) ready_.notify_one();
  }
  void flush_() override {}

 private:
  static constexpr size_t kBacklog = 4096;  // datagrams waiting at most
  static constexpr size_t kBatch = 64;      // datagrams per system call

  void SendLoop() {
    std::string bytes;
    std::vector<size_t> ends;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return stop_ || !ends_.empty(); });
        if (ends_.empty()) return;  // stopped, nothing left
        bytes.swap(bytes_);
        ends.swap(ends_);
      }
      room_.notify_one();
      std::string_view pieces[kBatch];
      size_t start = 0;
      for (size_t i = 0; i < ends.size();) {
        size_t n = 0;
        for (; n < kBatch && i < ends.size(); ++n, ++i) {
          pieces[n] = std::string_view(bytes.data() + start, ends[i] - start);
          start = ends[i];
        }
        socket_.SendEachTo("127.0.0.1", kUdpPort, pieces, n);
      }
      bytes.clear();
      ends.clear();
    }
  }

  const std::shared_ptr<QueueGate> gate_;
  win32::UdpSocket socket_;
  spdlog::memory_buf_t formatted_;  // worker only
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::string bytes_;         // datagrams waiting, back to back
  std::vector<size_t> ends_;  // end offset of each in bytes_
  bool stop_ = false;
  std::thread sender_;  // last: starts once the rest is built
};

struct State {
  std::atomic<bool> created{false};
  std::atomic<bool> ready{false};
  // Log calls hold it shared while they queue a record; Close holds it
  // exclusively, so the logger and its pool end on the closing thread.
  std::shared_mutex loggerMutex;
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<spdlog::details::thread_pool> pool;
  std::shared_ptr<QueueGate> gate;  // the logger's, set and dropped with it
  uint32_t logCount = kDefaultLogCount;
  uint32_t logSize = kDefaultLogSize;
  NamedProcessMutex indexLock;
  std::mutex creationLock;
  std::wstring file;
  std::wstring installationDirectory;
  bool installationDirectoryRead = false;
};

State& S() {
  static State* state = new State;  // lives until unload, also past static destruction
  return *state;
}

std::wstring Widen(const char* text) { return win32::WideFromUtf8(text); }

std::string HostPathOf(const std::wstring& windowsPath) {
  return win32::HostPath(win32::Utf8FromWide(windowsPath));
}

bool PathExists(const std::wstring& path) {
  std::error_code ec;
  return std::filesystem::exists(HostPathOf(path), ec);
}

// Reads "LogSize" and "LogCount"; a key that cannot be opened keeps the
// values of the previous creation.
void ReadLogSettings(State& s) {
  win32::HKEY key = nullptr;
  if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\Grabstudio", 0,
                           win32::KEY_READ | win32::KEY_WOW64_32KEY, &key) != win32::ERROR_SUCCESS)
    return;
  auto readDword = [&](const char* name, uint32_t& out) {
    win32::DWORD type = 0, value = 0, size = sizeof value;
    if (win32::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<win32::BYTE*>(&value), &size) !=
            win32::ERROR_SUCCESS ||
        type != win32::REG_DWORD)
      return false;
    out = value;
    return true;
  };
  uint32_t size = 0, count = 0;
  s.logSize = readDword("LogSize", size) && size >= 1 ? size : kDefaultLogSize;
  s.logCount = readDword("LogCount", count) ? count : kDefaultLogCount;
  win32::RegCloseKey(key);
}

std::wstring FormatIndexed(const wchar_t* format, const std::wstring& dir, int i) {
  std::wstring out;
  for (const wchar_t* p = format; *p; ++p) {
    if (p[0] == L'%' && p[1] == L's') {
      out += dir;
      ++p;
    } else if (p[0] == L'%' && p[1] == L'd') {
      out += std::to_wstring(i);
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void Create(State& s) {
  wchar_t* folder = nullptr;
  win32::HRESULT hr = win32::SHGetKnownFolderPath(win32::FOLDERID_LocalAppData, 0, nullptr, &folder);
  std::wstring base = win32::SUCCEEDED(hr) && folder ? folder : L"";
  win32::CoTaskMemFree(folder);
  if (base.empty()) return;
  const std::wstring dir = FormatIndexed(L"%s\\Dededaz_O\\Grabber", base, 0);
  if (dir.size() >= 260 || !CreateDirectoryPath(dir)) return;
  ReadLogSettings(s);
  if (s.logCount == 0) return;  // logging turned off

  std::wstring file;
  for (int i = 0; i < kLogIndexes && file.empty(); ++i) {
    s.indexLock.SetName(FormatIndexed(L"%s\\GrabcoreLogs%d.txt.lck", dir, i));
    if (s.indexLock.TryLock() == 0) file = FormatIndexed(L"%s\\Logs%d.txt", dir, i);
  }
  if (file.empty()) return;
  try {
    auto pool = std::make_shared<spdlog::details::thread_pool>(kQueueSize, 1, [] {}, [] {});
    auto gate = std::make_shared<QueueGate>();
    auto fileSink =
        std::make_shared<spdlog::sinks::rotating_file_sink_st>(HostPathOf(file), s.logSize, s.logCount, false);
    auto udpSink = std::make_shared<UdpSink>(gate);
    auto logger = std::make_shared<spdlog::async_logger>(kLoggerName, spdlog::sinks_init_list{fileSink, udpSink},
                                                         pool, spdlog::async_overflow_policy::block);
    logger->set_pattern(kPattern, spdlog::pattern_time_type::local);
    logger->flush_on(spdlog::level::warn);
    logger->set_error_handler([](const std::string&) {});
    s.pool = std::move(pool);
    {
      std::lock_guard lock(s.loggerMutex);
      s.file = file;
      s.logger = std::move(logger);
      s.gate = std::move(gate);
    }
    s.ready = true;
  } catch (const std::exception&) {
    s.indexLock.Unlock();
  }
}

spdlog::level::level_enum ToSpd(Level level) {
  switch (level) {
    case Level::info: return spdlog::level::info;
    case Level::warn: return spdlog::level::warn;
    default: return spdlog::level::err;
  }
}

}  // namespace

bool Ready() { return S().ready.load(std::memory_order_acquire); }

void Write(Level level, fmt::string_view text) {
  State& s = S();
  if (!Written(level)) return;
  std::shared_lock lock(s.loggerMutex);
  if (!s.logger) return;
  s.gate->Enter();
  s.logger->log(ToSpd(level), spdlog::string_view_t(text.data(), text.size()));
}

void CreateOnFirstUse() {
  State& s = S();
  if (s.created || !IsLibraryAttached()) return;
  // The whole creation runs under the creation lock, and so does Close: a
  // close racing with a creation must not tear down a half-built logger.
  std::lock_guard lock(s.creationLock);
  if (s.created) return;
  s.created = true;
  Create(s);
}

void Flush() {
  State& s = S();
  std::shared_lock lock(s.loggerMutex);
  if (s.logger) s.logger->flush();
}

void Close() {
  State& s = S();
  std::lock_guard creation(s.creationLock);
  if (!s.created.exchange(false)) return;
  try {
    if (s.ready) ZLOG_INFO("ZunLogger", "Close this log.");
    s.ready = false;
    std::unique_lock lock(s.loggerMutex);
    if (s.logger) s.logger->flush();
    s.logger.reset();
    s.pool.reset();
    s.gate.reset();  // ends the worker after the queued messages are written
    s.file.clear();
  } catch (...) {
  }
  s.indexLock.Unlock();
}

void Unload() {
  Close();
}

std::wstring CurrentFile() {
  State& s = S();
  std::shared_lock lock(s.loggerMutex);
  return s.file;
}

void ReadInstallationDirectory() {
  State& s = S();
  s.installationDirectoryRead = true;
  s.installationDirectory.clear();
  // Through the 32-bit registry view, as the library's other settings.
  win32::HKEY key = nullptr;
  if (win32::RegOpenKeyExA(win32::HKEY_LOCAL_MACHINE, "SOFTWARE\\MOLB\\VornLibrary", 0,
                           win32::KEY_READ | win32::KEY_WOW64_32KEY, &key) != win32::ERROR_SUCCESS)
    return;
  char value[1024 + 1] = {};  // at most 1,024 bytes, and a terminator the value may lack
  win32::DWORD type = 0, size = 1024;
  if (win32::RegQueryValueExA(key, "Directory", nullptr, &type, reinterpret_cast<win32::BYTE*>(value), &size) ==
          win32::ERROR_SUCCESS &&
      type == win32::REG_SZ)
    s.installationDirectory = Widen(value);
  win32::RegCloseKey(key);
}

const std::wstring& InstallationDirectory() {
  if (!S().installationDirectoryRead) ReadInstallationDirectory();
  return S().installationDirectory;
}

bool CreateDirectoryPath(const std::wstring& input) {
  if (PathExists(input)) return true;
  std::wstring path = input;
  // A trailing file name with an extension names its parent directory.
  size_t slash = path.find_last_of(L'\\');
  size_t dot = path.find_last_of(L'.');
  if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
    path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    if (PathExists(path)) return true;
  }
  // Leading '.' and '\' are skipped.
  size_t start = path.find_first_not_of(L".\\");
  if (start == std::wstring::npos) return true;
  auto create = [](const std::wstring& dir) {
    if (dir.empty() || PathExists(dir)) return true;
    std::error_code ec;
    return std::filesystem::create_directories(HostPathOf(dir), ec) || PathExists(dir);
  };
  // Absolute host paths keep their leading separator.
  const std::wstring lead = path.substr(0, start);
  std::wstring prefix = lead.find(L'\\') != std::wstring::npos || lead.find(L'/') != std::wstring::npos
                            ? std::wstring(L"\\")
                            : std::wstring();
  for (size_t i = start; i < path.size(); ++i) {
    if (path[i] == L'\\' && !create(prefix)) return false;
    prefix += path[i];
  }
  return create(prefix);
}

}  // namespace zunlog
