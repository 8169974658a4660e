// Frame buffers of every family after the settings changed under them: the
// buffer files stay within the buffer that was allocated, a grab start lays
// the buffers out again (CoaXPress, 10-GigE) or refuses (Camera Link), and
// buffer reads on one thread meet a buffer-count change on another safely.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "family_boards.h"
#include "win32/base.h"

namespace fs = std::filesystem;

namespace {

using familyboards::LastStatus;


constexpr size_t kSmall = 256 * 64;  // the frame OpenSmall lays out
constexpr size_t kGuard = 4096;
constexpr uint8_t kGuardByte = 0xEE;

class FamilyBuffers : public familyboards::OpenedBoard {
 protected:
  static void SetUpTestSuite() { familyboards::OwnRuntimeFolder("buffers"); }
  void SetUp() override {
    dir = fs::temp_directory_path() / ("grabcore_family_buffers_" + std::to_string(getpid()));
    fs::create_directories(dir);
    OpenedBoard::SetUp();
  }
  void TearDown() override {
    OpenedBoard::TearDown();
    fs::remove_all(dir);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // The machine-wide buffer set-up lock of the family's first board; none on
  // Camera Link.
  const char* SetUpLockName() const {
    const std::string family = GetParam().name;
    if (family == "CoaXPress") return "Grabcore_CXP_SET_BUFFER_Index:0_Group:0";
    if (family == "TenGigEVision") return "Grabcore_NLG_SET_BUFFER_Index:0_Port:0";
    return nullptr;
  }
  void WriteFile(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path dir;
};

// A program grabs, widens the image and then loads and saves files of the
// new frame size: every read and write keeps to the buffer. Buffer 0 is
// program memory followed by a guard the library must not touch; buffer 1 is
// the library's own, whose saved file shows how much was read.
TEST_P(FamilyBuffers, FilesOfAWiderFrameKeepToTheAllocatedBuffer) {
  std::vector<uint8_t> memory(kSmall + kGuard, kGuardByte);
  ASSERT_TRUE(VornSetBufferAddress(h, 0, memory.data())) << LastStatus();
  std::atomic<int> frames{0};
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY, [](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &frames));
  ASSERT_TRUE(VornStartGrab(h, 0)) << LastStatus();
  EXPECT_TRUE(familyboards::WaitUntil([&] { return frames > 0; }, 10000));
  ASSERT_TRUE(VornStopGrab(h)) << LastStatus();
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, 512)) << LastStatus();
  const size_t wide = 512 * 64;
  auto guardIntact = [&] {
    for (size_t i = kSmall; i < memory.size(); ++i)
      if (memory[i] != kGuardByte) return false;
    return true;
  };

  WriteFile(Path("wide.raw"), std::string(wide, '\x33'));
  ASSERT_TRUE(VornLoadBuffer(h, 1, Path("wide.raw").c_str())) << LastStatus();
  ASSERT_TRUE(VornSaveBuffer(h, 1, Path("own.raw").c_str(), 0)) << LastStatus();
  ASSERT_EQ(fs::file_size(Path("own.raw")), kSmall) << "a save reads the library's buffer and no more";
  std::ifstream own(Path("own.raw"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(own), {}), std::string(kSmall, '\x33'));
  ASSERT_TRUE(VornSaveBuffer(h, 1, Path("own.png").c_str(), 0)) << LastStatus();

  WriteFile(Path("wide.raw"), std::string(wide, '\x11'));
  ASSERT_TRUE(VornLoadBuffer(h, 0, Path("wide.raw").c_str())) << LastStatus();
  EXPECT_TRUE(guardIntact()) << "raw load ran past the buffer";
  EXPECT_EQ(memory[kSmall - 1], 0x11) << "the buffer is filled to its end";

  // A grey PGM of the new size: its lines land at the new line stride.
  WriteFile(Path("wide.pgm"), "P5\n512 64\n255\n" + std::string(wide, '\x22'));
  ASSERT_TRUE(VornLoadBuffer(h, 0, Path("wide.pgm").c_str())) << LastStatus();
  EXPECT_TRUE(guardIntact()) << "image load ran past the buffer";
  EXPECT_EQ(memory[kSmall - 1], 0x22);

  ASSERT_TRUE(VornSaveBuffer(h, 0, Path("saved.raw").c_str(), 0)) << LastStatus();
  EXPECT_EQ(fs::file_size(Path("saved.raw")), kSmall) << "a save reads the buffer and no more";
  ASSERT_TRUE(VornSaveBuffer(h, 0, Path("saved.png").c_str(), 0)) << LastStatus();
}

// A grab started after a width change runs with buffers of the new frame
// size (CoaXPress, 10-GigE: laid out again) or is refused with 41 (Camera
// Link); it never runs with buffers of the old size.
TEST_P(FamilyBuffers, StartAfterAWidthChangeLaysOutAgainOrRefuses) {
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, 512)) << LastStatus();
  const bool cameraLink = std::string(GetParam().name) == "CameraLink";
  if (cameraLink) {
    EXPECT_EQ(VornStartGrab(h, 0), 0);
    EXPECT_EQ(LastStatus(), 41);
    return;
  }
  std::atomic<int> frames{0};
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY, [](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &frames));
  ASSERT_TRUE(VornStartGrab(h, 0)) << LastStatus();
  EXPECT_TRUE(familyboards::WaitUntil([&] { return frames > 0; }, 10000));
  EXPECT_TRUE(VornStopGrab(h));
  ASSERT_TRUE(VornSaveBuffer(h, 0, Path("frame.raw").c_str(), 0)) << LastStatus();
  EXPECT_EQ(fs::file_size(Path("frame.raw")), 512u * 64);
}

// A configuration of a taller frame loaded while the CoaXPress or 10-GigE
// board grabs would give the running frame job a height above its slots'
// size: the load is refused with 40, and the grab goes on delivering frames.
TEST_P(FamilyBuffers, AConfigurationLoadWhileGrabbingIsRefused) {
  if (std::string(GetParam().name) == "CameraLink") GTEST_SKIP() << "the refusal is the CoaXPress and 10-GigE boards'";
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, 4096)) << LastStatus();
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_HEIGHT, 4096)) << LastStatus();
  ASSERT_TRUE(VornSaveConfigurationToFile(h, Path("tall.trcf").c_str())) << LastStatus();
  // Slots of 64 x 8 bytes: fewer bytes than the loaded frame has lines.
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, 64)) << LastStatus();
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_HEIGHT, 8)) << LastStatus();
  std::atomic<int> frames{0};
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY, [](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &frames));
  ASSERT_TRUE(VornStartGrab(h, 0)) << LastStatus();
  ASSERT_TRUE(familyboards::WaitUntil([&] { return frames > 0; }, 10000));
  EXPECT_EQ(VornLoadConfigurationFromFile(h, Path("tall.trcf").c_str()), 0);
  EXPECT_EQ(LastStatus(), 40);
  int height = 0;
  ASSERT_TRUE(VornGetInfo(h, VRN_IMAGE_HEIGHT, &height)) << LastStatus();
  EXPECT_EQ(height, 8);
  const int before = frames;
  EXPECT_TRUE(familyboards::WaitUntil([&] { return frames > before + 2; }, 10000));
  EXPECT_TRUE(VornStopGrab(h)) << LastStatus();
  EXPECT_TRUE(VornLoadConfigurationFromFile(h, Path("tall.trcf").c_str())) << LastStatus();
}

// A configuration file whose trigger frequency no setter takes (0, below 1,
// negative) is refused with 9 on every family and changes no setting: the
// frequency would be divided into the trigger period register.
TEST_P(FamilyBuffers, AConfigurationWithATriggerFrequencyOutOfRangeIsRefused) {
  // The 10-GigE boards have no such setting; their file holds the field.
  const bool frequencySetting = VornSetInfo(h, VRN_INTEGRATION_TRIGGER_FREQUENCY, 5000);
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, 512)) << LastStatus();
  const std::string path = Path("frequency.trcf");
  ASSERT_TRUE(VornSaveConfigurationToFile(h, path.c_str())) << LastStatus();
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = text.find("INTERNAL_TRIGGER_FREQUENCY");
  ASSERT_NE(at, std::string::npos);
  const size_t value = text.find('=', at) + 1, end = text.find('\r', value);
  ASSERT_TRUE(VornSetInfo(h, VRN_IMAGE_WIDTH, 256)) << LastStatus();
  for (const char* frequency : {"0.0", "0.5", "-9000.0"}) {
    std::string edited = text;
    edited.replace(value, end - value, frequency);
    std::ofstream(path, std::ios::binary) << edited;
    EXPECT_EQ(VornLoadConfigurationFromFile(h, path.c_str()), 0) << frequency;
    EXPECT_EQ(LastStatus(), 9) << frequency;
    int width = 0, loaded = 0;
    ASSERT_TRUE(VornGetInfo(h, VRN_IMAGE_WIDTH, &width));
    EXPECT_EQ(width, 256) << frequency;
    if (!frequencySetting) continue;
    ASSERT_TRUE(VornGetInfo(h, VRN_INTEGRATION_TRIGGER_FREQUENCY, &loaded));
    EXPECT_EQ(loaded, 5000) << frequency;
  }
}

// One thread reads buffer addresses, states and the buffer count while
// another changes the count, which frees and allocates the buffers
// (ThreadSanitizer shows an unlocked read).
TEST_P(FamilyBuffers, BufferReadsMeetABufferCountChange) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      VORN_BUFFER_STATUS status{};
      void* address = nullptr;
      VornGetBufferStatus(h, 1, &status);
      VornGetBufferAddress(h, 1, &address);
      int count = 0;
      VornGetInfo(h, VRN_FRAME_BUFFER_COUNT, &count);
    }
  });
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2 + i % 2)) << LastStatus();
  done = true;
  reader.join();
}

// Inside the frame-ready callback 0x10000077 answers the index of the buffer
// being delivered: 0, 1, 2 for the three frames of a counted grab into three
// buffers.
TEST_P(FamilyBuffers, FrameCallbackReadsTheDeliveredBufferIndex) {
  struct Seen {
    VORN_BOARD_HANDLE h;
    std::mutex lock;
    std::vector<int> indexes;
  } seen{h, {}, {}};
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_FRAME_READY,
      [](void* c) {
        auto* s = static_cast<Seen*>(c);
        int index = -1;
        if (!VornGetInfo(s->h, 0x10000077u, &index)) index = -100 - LastStatus();
        std::lock_guard l(s->lock);
        s->indexes.push_back(index);
      },
      &seen));
  ASSERT_TRUE(VornStartGrab(h, 3)) << LastStatus();
  EXPECT_TRUE(familyboards::WaitUntil(
      [&] {
        std::lock_guard l(seen.lock);
        return seen.indexes.size() >= 3;
      },
      10000));
  VornStopGrab(h);
  std::lock_guard l(seen.lock);
  EXPECT_EQ(seen.indexes, (std::vector<int>{0, 1, 2}));
}

// The machine-wide set-up lock of a CoaXPress or 10-GigE board whose lock
// cannot be had at all (here its lock file is a folder) fails the buffer
// set-up at once with 7, rather than waiting 20 s for a holder that does not
// exist and answering 6.
TEST_P(FamilyBuffers, ASetUpLockThatCannotBeHadFailsTheSetUp) {
  const char* lock = SetUpLockName();
  if (!lock) GTEST_SKIP() << "the Camera Link family has no set-up lock";
  const fs::path blocked = fs::path(win32::RuntimeDirectory()) / lock;
  fs::remove(blocked);  // the lock file of the set-up at open
  fs::create_directories(blocked);
  EXPECT_FALSE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2));
  EXPECT_EQ(LastStatus(), 7);
  fs::remove(blocked);
  EXPECT_TRUE(VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2)) << LastStatus();
}

// A program buffer whose set-up failed (the set-up lock cannot be had)
// leaves the buffers invalid: the next grab start lays them out again and
// the frames land in the buffers the library then reports, never in a
// layout the board was not given.
TEST_P(FamilyBuffers, AFailedSetUpOfAProgramBufferIsLaidOutAgainAtStart) {
  const char* lock = SetUpLockName();
  if (!lock) GTEST_SKIP() << "the Camera Link family has no set-up lock";
  std::vector<uint8_t> memory(kSmall, kGuardByte);
  const fs::path blocked = fs::path(win32::RuntimeDirectory()) / lock;
  fs::remove(blocked);
  fs::create_directories(blocked);
  EXPECT_FALSE(VornSetBufferAddress(h, 0, memory.data()));
  EXPECT_EQ(LastStatus(), 7);
  fs::remove(blocked);
  std::atomic<int> first{0};
  ASSERT_TRUE(VornRegisterCallback(
      h, VORN_EVENT_BUFFER_READY_CLASS | 0u, [](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &first));
  ASSERT_TRUE(VornStartGrab(h, 0)) << LastStatus();
  EXPECT_TRUE(familyboards::WaitUntil([&] { return first > 1; }, 10000));
  ASSERT_TRUE(VornStopGrab(h)) << LastStatus();
  void* address = nullptr;
  ASSERT_TRUE(VornGetBufferAddress(h, 0, &address));
  const auto* frame = static_cast<const uint8_t*>(address);
  EXPECT_NE(std::count(frame, frame + kSmall, kGuardByte), static_cast<long>(kSmall)) << "buffer 0 holds no frame";
}

// While another process holds the set-up lock, a buffer set-up waits for it
// without keeping the readers of the buffers waiting: a buffer's status is
// answered meanwhile, and the set-up goes on once the lock is free.
TEST_P(FamilyBuffers, ABufferStatusIsAnsweredWhileASetUpWaitsForTheLock) {
  const char* lock = SetUpLockName();
  if (!lock) GTEST_SKIP() << "the Camera Link family has no set-up lock";
  std::vector<uint8_t> memory(kSmall);
  const struct {
    const char* what;
    std::function<bool()> setUp;
  } setters[] = {{"buffer count", [&] { return VornSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2) != 0; }},
                 {"program buffer", [&] { return VornSetBufferAddress(h, 1, memory.data()) != 0; }}};
  const std::string path = (fs::path(win32::RuntimeDirectory()) / lock).string();
  for (const auto& setter : setters) {
    SCOPED_TRACE(setter.what);
    const int held = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    std::atomic<bool> done{false}, result{false};
    std::thread waiting([&] {
      result = setter.setUp();
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the set-up reach its wait
    VORN_BUFFER_STATUS status{};
    EXPECT_TRUE(VornGetBufferStatus(h, 0, &status));
    EXPECT_FALSE(done) << "the status waited for the set-up";
    close(held);
    waiting.join();
    EXPECT_TRUE(result);
  }
}

INSTANTIATE_TEST_SUITE_P(Grabcore, FamilyBuffers, ::testing::ValuesIn(familyboards::kFamilies),
                         familyboards::CaseName);

}  // namespace
