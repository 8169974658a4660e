// A small board family for the tests: boards backed by a BufferManager whose
// geometry comes from the settings record, with a cross-process lock per
// board index as real families have.
#pragma once

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "BufferManager.h"
#include "NamedProcessMutex.h"
#include "ZunBoard.h"
#include "ZunCore.h"
#include "win32/base.h"

// Process-wide knobs that a test sets and the boards and family functions read. UseTestFamilies
// resets them all except opened, which keeps counting from test to test, so a test has to compare
// it with an earlier reading.
struct TestFamilyConfig {
  static inline std::atomic<unsigned> counts[3] = {0, 0, 0};
  static inline std::atomic<int> closeStatus{VORN_STATUS_SUCCESS};
  static inline std::atomic<int> opened{0};
  // Runs once, inside the next board Close, before the board's lock is released.
  static inline std::function<void()> closeHook;
  // When not 0, the image height boards take at open (small frames for tests
  // that open many boards).
  static inline std::atomic<uint32_t> imageHeight{0};
};

class TestBoard : public ZunBoard {
 public:
  explicit TestBoard(int family) : family_(family) { prmManager_.settings.boardFamily = family; }
  // Runs Close again after an explicit close, and also after a refused Open, so Close must stay
  // harmless when repeated. A hook still waiting at that point runs here.
  ~TestBoard() override { TestBoard::Close(); }

  int Open(int type, unsigned familyIndex, VORN_OPEN_INFO info) override {
    // Per process, so parallel test processes do not see each other.
    lock_.SetName(fmt::format(L"Vorn_Board{}_Index{}_{}", family_, familyIndex, win32::GetCurrentProcessId()));
    // The lock comes first, so a refused open leaves the index, name and buffers untouched.
    if (lock_.TryLock() != 0) return VORN_STATUS_BOARD_IN_USE;
    boardType_ = type;
    boardIndex_ = static_cast<int>(familyIndex);
    // The index across families is the family's own index plus the boards of the families before
    // it: with 2 and 1 boards in families 0 and 1, index 1 of family 2 becomes 4.
    for (int f = 0; f < family_; ++f) boardIndex_ += static_cast<int>(FamilyBoardCount(f));
    name_ = fmt::format("TEST-{}-{}", family_, familyIndex);
    lastInfo = info;
    familyIndexOpened = familyIndex;
    auto& s = prmManager_.settings;
    // Must precede SetLayout, which sizes the buffers from the settings. A later SetInfo changes
    // the settings only and does not lay the buffers out again.
    if (TestFamilyConfig::imageHeight) s.imageHeight = TestFamilyConfig::imageHeight;
    buffers.SetLayout(s.imageWidth, s.imageHeight, BytesPerPixel(), false, 1 << 20, false, false);
    buffers.Allocate(count_);
    ++TestFamilyConfig::opened;
    return VORN_STATUS_SUCCESS;
  }
  int Close() override {
    // The slot is emptied before the hook is called, so a Close from inside the hook, or the later
    // one from the destructor, does not run it a second time.
    if (TestFamilyConfig::closeHook) std::exchange(TestFamilyConfig::closeHook, nullptr)();
    lock_.Unlock();
    // The lock is already released whatever status is configured, so a simulated close failure
    // still frees the board index.
    return TestFamilyConfig::closeStatus.load();
  }
  uint32_t BytesPerPixel() const {
    auto& s = prmManager_.settings;
    uint32_t channels = s.imageType == 0 ? 1 : (s.imageType == 2 || s.imageType == 4) ? 4 : 3;
    // Depths 8 and 24 both mean one byte per channel, others two: depth 10 with image type 2 gives
    // 2 * 4 = 8 bytes.
    return (s.pixelDepth == 8 || s.pixelDepth == 24 ? 1 : 2) * channels;
  }
  int GetInfo(unsigned id, int* value) override {
    auto& s = prmManager_.settings;
    // Widened before multiplying so that large frames do not wrap; the size is then handed out in
    // two halves. A frame of exactly 2^32 bytes reads as low 0, high 1.
    uint64_t frame = uint64_t(s.imageWidth) * s.imageHeight * BytesPerPixel();
    switch (id) {
      case VRN_FRAME_BUFFER_COUNT: *value = count_; return 1;
      case VRN_IMAGE_WIDTH: *value = s.imageWidth; return 1;
      case VRN_IMAGE_HEIGHT: *value = s.imageHeight; return 1;
      case VRN_DATA_FORMAT: *value = s.pixelDepth == 24 ? 8 : s.pixelDepth; return 1;
      case VRN_IMAGE_TYPE: *value = s.imageType; return 1;
      case VRN_FRAME_SIZE_LOW: *value = static_cast<int>(frame & 0xFFFFFFFF); return 1;
      case VRN_FRAME_SIZE_HIGH: *value = static_cast<int>(frame >> 32); return 1;
      case VRN_JPEG_COMPRESS_ENABLE: *value = s.jpegCompressEnable; return 1;
      default: return VORN_STATUS_INVALID_ARGUMENT;
    }
  }
  int SetInfo(unsigned id, int value) override {
    return id == VRN_IMAGE_WIDTH ? (prmManager_.settings.imageWidth = value, 1) : VORN_STATUS_INVALID_ARGUMENT;
  }
  int LoadConfigurationFromFile(const char* path) override { return prmManager_.LoadConfiguration(path); }
  int SaveConfigurationToFile(const char* path) override { return prmManager_.SaveConfiguration(path); }
  int GetBufferAddress(int index, void** address) override { return buffers.GetAddress(index, address); }
  int GetBufferView(int index, ZunBufferView* view) override { return buffers.GetView(index, view); }
  int GetBufferStatus(int index, VORN_BUFFER_STATUS* s) override { return buffers.GetStatus(index, s); }
  int ReleaseBuffer(int index) override { return buffers.ResetBuffer(index); }

  BufferManager buffers;
  VORN_OPEN_INFO lastInfo{};
  unsigned familyIndexOpened = 0;

 private:
  int family_;
  int count_ = 2;
  NamedProcessMutex lock_;
};

template <int F>
unsigned TestCount() {
  return TestFamilyConfig::counts[F].load();
}
template <int F>
int TestName(unsigned index, char* name, unsigned* size) {
  // Has to build the same text as TestBoard::Open, so that a listed name matches the opened
  // board's.
  return CopyBoardName(fmt::format("TEST-{}-{}", F, index).c_str(), name, size);
}
template <int F>
std::shared_ptr<ZunBoard> TestCreate() {
  return std::make_shared<TestBoard>(F);
}

// The template argument equals the position in the table, because the counts and the index sum in
// TestBoard::Open use that same number.
inline const ZunBoardFamily kTestFamilies[] = {
    {"test CL", TestCount<0>, TestName<0>, TestCreate<0>, false},
    {"test CXP", TestCount<1>, TestName<1>, TestCreate<1>, false},
    {"test NLG", TestCount<2>, TestName<2>, TestCreate<2>, true},
};

// Installs the test families with the given counts.
inline void UseTestFamilies(unsigned cl, unsigned cxp, unsigned nlg) {
  TestFamilyConfig::counts[0] = cl;
  TestFamilyConfig::counts[1] = cxp;
  TestFamilyConfig::counts[2] = nlg;
  TestFamilyConfig::closeStatus = VORN_STATUS_SUCCESS;
  TestFamilyConfig::closeHook = nullptr;
  TestFamilyConfig::imageHeight = 0;
  SetBoardFamilies(kTestFamilies);
}
