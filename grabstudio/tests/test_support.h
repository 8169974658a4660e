// Helpers of the image layer's tests: a notice recorder, a scratch folder,
// random frames and running a peer program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notices.h"
#include "system_probe.h"

namespace grabstudio::test {

// A posted text leaves both parameters 0, and a plain notice leaves the text empty; only the
// message number tells the kinds apart.
struct Notice {
  unsigned message;
  uintptr_t wParam;
  intptr_t lParam;
  std::string text;
};

// Notices may arrive from worker threads while the test thread reads, so every access to the list
// takes lock_ and readers get copies. The recorder must outlive whatever posts to it.
class NoticeRecorder : public NoticeTarget {
 public:
  void Post(unsigned message, uintptr_t wParam, intptr_t lParam) override { Add({message, wParam, lParam, {}}); }
  void PostText(unsigned message, std::string text) override { Add({message, 0, 0, std::move(text)}); }

  // Waits (without relying on timing: the limit only ends a broken test) for
  // a notice of `message` and returns it.
  std::optional<Notice> WaitFor(unsigned message, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock guard(lock_);
    std::optional<Notice> found;
    // The condition is tested before the first wait, so a notice that came earlier is found at
    // once. The scan does not stop at a match: with several, the latest is returned. Nothing is
    // removed, so a second wait for the same message returns immediately. On timeout the result is
    // empty.
    changed_.wait_for(guard, limit, [&] {
      for (const Notice& n : notices_)
        if (n.message == message) found = n;
      return found.has_value();
    });
    return found;
  }
  std::vector<Notice> All() {
    std::lock_guard guard(lock_);
    return notices_;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    // All() takes the lock and returns a copy, so this must not hold lock_ itself: std::mutex is
    // not recursive.
    for (const Notice& n : All())
      if (n.message == WM_OUTPUT_TEXT) texts.push_back(n.text);
    return texts;
  }
  int Count(unsigned message) {
    int count = 0;
    for (const Notice& n : All()) count += n.message == message;
    return count;
  }

 private:
  void Add(Notice notice) {
    {
      std::lock_guard guard(lock_);
      notices_.push_back(std::move(notice));
    }
    // Notifying after the inner scope has released the lock lets the woken waiter take it straight
    // away.
    changed_.notify_all();
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Notice> notices_;
};

// A machine with a chosen memory load and free disk space.
class FakeProbe : public SystemProbe {
 public:
  uint32_t loadPercent = 10;
  uint64_t totalPhysical = uint64_t{16} << 30;
  uint64_t freeDisk = uint64_t{100} << 30;
  // This returns a value even when totalPhysical is 0, which is how the recorder's tests express a
  // state that cannot be read.
  std::optional<MemoryStatus> Memory() const override { return MemoryStatus{loadPercent, totalPhysical}; }
  std::optional<uint64_t> FreeDiskBytes(const std::string&) const override { return freeDisk; }
};

// A fresh folder below the test's own data folder.
inline std::filesystem::path ScratchDir() {
  const char* root = std::getenv("VORN_DATA_DIR");
  // GoogleTest returns null here when no test is running, so call this from SetUp or a test body.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::path(root ? root : "/tmp") / "imaging" /
                              (std::string(info->test_suite_name()) + "." + info->name());
  // Leftovers of an earlier run would change results, for example which numbered file name is
  // free. A second call within the same test therefore also wipes the first call's files.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::vector<uint8_t> RandomBytes(size_t count, unsigned seed) {
  // The standard fixes this engine's sequence, so a seed gives the same bytes on every platform
  // and expectations can rely on them.
  std::mt19937 engine(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(engine());
  return bytes;
}

// Runs a shell command; returns its exit status and standard output.
inline int Run(const std::string& command, std::string* output = nullptr) {
  std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  // A command ended by a signal gives -1, as does a failed popen; an unknown command gives the
  // shell's 127.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

// The ASSERT macros return from the function they stand in, so this has to stay void, and a
// failure here does not stop the calling test.
inline void WriteFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(data, 1, size, f), size);
  std::fclose(f);
}

}  // namespace grabstudio::test
