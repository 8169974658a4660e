// Parameter handlers and register programming of the Camera Link board,
// against a recording register file.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "GrabcoreParams.h"
#include "cl_params.h"

using namespace grabcore::cl;

namespace {

// The defaulted comparison lets a test match offset and value together, as the check of the first
// grab write does.
struct Write {
  uint32_t offset, value;
  bool operator==(const Write&) const = default;
};

// Plays both the parameter host and the hardware: Hardware() answers the object itself, so
// register writes made by a setter land in the same object whose settings it changed. writes keeps
// every write in order, while regs keeps only the last value per offset. Writes and item calls
// always succeed, so failing statuses are not exercised here.
class FakeHost : public ClParamHost, public ClHardware {
 public:
  ClSettings settings;
  std::vector<Write> writes;
  std::map<uint32_t, uint32_t> regs;
  std::map<uint32_t, uint64_t> items;
  bool grabbing = false;
  int grabMode = 0;
  uint32_t pending = 0, mask = 0;
  int buffers = 0;

  ClSettings& Settings() override { return settings; }
  ClHardware& Hardware() override { return *this; }
  bool IsGrabbing() override { return grabbing; }
  // Four block strides of 0x100080 bytes, 4194816 in all.
  uint32_t KernelBlockBytes() override { return 4 * 0x100080; }
  ClLayout ComputeLayout(bool, int* st) override {
    *st = 1;
    return CurrentLayout();
  }
  // Worked out from the settings on every call, so a changed width, height or format shows at
  // once. The unit height is fixed at 8 lines.
  ClLayout CurrentLayout() override {
    return {uint32_t(settings.imageWidth), uint32_t(settings.imageHeight),
            uint32_t(DerivePixelInfo(settings).bufferBytesPerPixel), 8};
  }
  // Only remembers the count; no memory is allocated.
  int AllocateBuffers(int n) override { buffers = n; return 1; }
  int BufferCount() override { return buffers; }
  int LockBuffers() override { return 1; }
  int TransferMode() override { return 2; }
  void SetTransferMode(int) override {}
  int ReleaseMode() override { return 1; }
  void SetReleaseMode(int) override {}
  // This and the two other reference accessors hand out the member itself, so code under test can
  // change it in place.
  int& GrabMode() override { return grabMode; }
  uint64_t LastFrameEndTime() override { return 0; }
  int CallbackBufferOnThisThread() override { return -1; }
  uint32_t& PendingSoftwareTriggers() override { return pending; }
  uint32_t& ChannelEnableMask() override { return mask; }
  int PortIndex() override { return -1; }
  int PciConfiguration(uint8_t (&)[256]) override { return 1; }
  int WriteReg(uint32_t o, uint32_t v) override {
    writes.push_back({o, v});
    regs[o] = v;
    return 1;
  }
  // Offsets never written read as 0. The lookup goes through count() first, so a read does not add
  // an entry to regs.
  int ReadReg(uint32_t o, uint32_t* v) override {
    *v = regs.count(o) ? regs[o] : 0;
    return 1;
  }
  int SetItem(uint32_t i, uint64_t v) override { items[i] = v; return 1; }
  int QueryItem(uint32_t i, uint64_t* v) override { *v = items.count(i) ? items[i] : 0; return 1; }
  void DelayUs(int) override {}
  void SleepMs(int) override {}
};

}  // namespace

// Each setter writes the register word its setting composes.
TEST(ClParams, SetterWritesItsRegister) {
  // Times are converted at 88 ticks per microsecond and fractions are dropped: 10 microseconds
  // give 880, and 50 ns give 50 * 88 / 1000 = 4.4, stored as 4. A delay in lines is written
  // unconverted. Several words also carry the defaults of neighbouring settings: pulse drop 7
  // yields 7 alone, while the multiply factor and channel rows keep a 1 in the low bits.
  struct Case {
    uint32_t id;
    int value;
    uint32_t reg;
    uint32_t word;
  } cases[] = {
      {VRN_SHAFT_ENCODER1_PULSE_DROP, 7, 84, 7},
      {VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, 2, 84, 1 + 2 * 0x20000},
      {VRN_SHAFT_ENCODER1_CHANNEL, 1, 84, 1 + 0x10000},
      {VRN_INTEGRATION_TRIGGER_FREQUENCY, 1000, 76, 88000},
      {VRN_INTEGRATION_PARAM2, 10, 96, 880},
      {VRN_STROBE_PARAM1, 3, 112, 264},
      {VRN_GENERAL_OUTPUT1_POLARITY, 1, 128, 6 + 6 * 16 + 512},
      {VRN_LVAL_FILTER, 1, 16, 1},
      {VRN_FPGA_EXTERNAL_TRIGGER_TIMEOUT, 8, 20, 8},
      {VRN_SOFTWARE_TRIGGER_DELAY, 2, 176, 176},
      {VRN_SFOTWARE_TRIGGER_POLARITY, 1, 180, 1},
      {VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, 5, 188, 440},
      {VRN_SHAFT_ENCODER1_MIN_WIDTH, 50, 276, 4},
      {VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION, 1, 280, 16},
      {VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE, 1, 236, 1},
      {VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_IN_LINES, 300, 304, 300},
      {VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_WIDTH, 1000, 284, 88},
      {VRN_CL_SIGNAL_ENHANCE_MODE, 0, 320, 0},
      {VRN_CL_LONG_CABLE_WORKING_MODE, 1, 440, 1},
      {0x20000011u, 1, 264, 0x100},
      {VRN_CC2_SOURCE, 5, 136, 0x2242},
      {VRN_BOARD_TRIGGER_SOURCE, 3, 80, 3},
      {VRN_INTEGRATION_METHOD, 2, 88, 0x200},
      {VRN_STROBE_POLARITY, 1, 108, 1 + 16},
      {VRN_BOARD_SYNC_OUTPUT1_SOURCE, 2, 132, 1 | 8 | 0x70},
      {VRN_GENERAL_INPUT1_POLARITY, 1, 60, 0x80000000u | 88},
      {VRN_GENERAL_INPUT2_MIN_WIDTH, 2000, 120, 176},
      {VRN_WATCHDOG_RESET, 0, 296, 1},
      {VRN_WATCHDOG_STOP, 0, 324, 0},
      {VRN_SOFTWARE_TRIGGER_WIDTH, 4, 164, 352},
  };
  for (const Case& c : cases) {
    // A fresh host per row keeps one setting from leaking into the next word, which matters
    // because several rows share a register.
    FakeHost h;
    ASSERT_EQ(ClSetInfo(h, c.id, c.value), 1) << std::hex << c.id;
    ASSERT_FALSE(h.writes.empty()) << std::hex << c.id;
    bool seen = false;
    // The whole trace is searched, since a setter may write more than one register or write the
    // same one again.
    for (const Write& w : h.writes) seen = seen || (w.offset == c.reg && w.value == c.word);
    EXPECT_TRUE(seen) << std::hex << c.id << " reg " << std::dec << c.reg << " word " << std::hex << c.word
                      << " got " << h.regs[c.reg];
  }
}

TEST(ClParams, RefusedValuesAndReadOnlyIdentifiers) {
  struct Case {
    uint32_t id;
    int value;
    int status;
  } cases[] = {
      {VRN_BAYER_PATTERN, 5, 4},         {VRN_PIXEL_CLOCK, 19, 4},
      {VRN_CHECK_FRAME_VALID_SIGNAL, 2, 39}, {0x10000065u, 10, 39},
      {VRN_IMAGE_ROI_X, 8, 4},           {VRN_IMAGE_TYPE, 5, 4},
      {VRN_MULTIPLE_LIGHT_COUNT, 0, 4},  {VRN_JPEG_COMPRESS_QUALITY, 101, 4},
      {VRN_JPEG_COMPRESS_ENABLE, 2, 4},  {VRN_SOFTWARE_TRIGGER_COUNT, 0, 39},
      {VRN_GENERAL_INPUT1_MIN_WIDTH, 49, 39}, {VRN_FPGA_VERSION, 1, 4},
      {VRN_FRAME_SIZE, 1, 4},            {VRN_BUFFER_BITS_PER_PIXEL, 8, 39},
      {0x10000063u, 1, 39},              {VRN_WATCHDOG_TIMEOUT, 780904, 4},
      {0x7FFFFFFFu, 0, 4},
  };
  for (const Case& c : cases) {
    FakeHost h;
    EXPECT_EQ(ClSetInfo(h, c.id, c.value), c.status) << std::hex << c.id;
  }
  FakeHost h;
  int v = 0;
  EXPECT_EQ(ClGetInfo(h, VRN_WATCHDOG_START, &v), 45);
  EXPECT_EQ(ClGetInfo(h, 0x10000077u, &v), 46);
  EXPECT_EQ(ClGetInfo(h, VRN_TIME_OUT, nullptr), 4);
  // The largest accepted value, one below the refused row above. At 88000 ticks per unit it gives
  // 68719464000, just under 2^36 = 68719476736, whereas 780904 gives 68719552000, just over.
  EXPECT_EQ(ClSetInfo(h, VRN_WATCHDOG_TIMEOUT, 780903), 1);
  // While a grab runs, width and buffer count are refused with a status of their own, 40, although
  // the values themselves are unremarkable.
  h.grabbing = true;
  EXPECT_EQ(ClSetInfo(h, VRN_IMAGE_WIDTH, 512), 40);
  EXPECT_EQ(ClSetInfo(h, VRN_FRAME_BUFFER_COUNT, 2), 40);
}

TEST(ClParams, LayoutRules) {
  FakeHost h;
  h.settings.imageType = 0;
  h.settings.pixelDepth = 8;
  h.settings.tapNumber = 8;
  // 1028 leaves a remainder of 4 when divided by 8; below, 1029 = 3 * 343 passes with three taps.
  EXPECT_EQ(ClSetInfo(h, VRN_IMAGE_WIDTH, 1028), 4);  // not a multiple of 8 taps
  h.settings.tapNumber = 3;
  EXPECT_EQ(ClSetInfo(h, VRN_IMAGE_WIDTH, 1029), 1);
  // A three-channel image at 24 bits switched to 10 bits per component.
  FakeHost c;
  ASSERT_EQ(ClSetInfo(c, VRN_DATA_FORMAT, 10), 1);
  int v = 0;
  ClGetInfo(c, VRN_BUFFER_BITS_PER_PIXEL, &v);
  // The setting counts significant bits, 3 * 10 = 30, while the buffer stores each component in 16
  // bits, 3 * 16 = 48.
  EXPECT_EQ(c.settings.pixelDepth, 30);
  EXPECT_EQ(v, 48);
  // Packed 10-bit mono frame.
  FakeHost p;
  p.settings.imageType = 0;
  p.settings.pixelDepth = 10;
  p.settings.dataPackedTransfer = 1;
  ASSERT_EQ(ClGetInfo(p, VRN_FRAME_SIZE, &v), 1);
  // Packed, 1048576 pixels of 10 bits take 1310720 bytes; at two bytes per pixel they would take
  // 2097152.
  EXPECT_EQ(v, 1310720);
  // Light count must divide the height.
  FakeHost l;
  l.settings.imageHeight = 1000;
  EXPECT_EQ(ClSetInfo(l, VRN_MULTIPLE_LIGHT_COUNT, 3), 4);
  // Two does divide 1000, so this refusal comes from the scan type and not from the height.
  l.settings.scanType = 1;
  EXPECT_EQ(ClSetInfo(l, VRN_MULTIPLE_LIGHT_COUNT, 2), 4);
  // Software trigger width equal to the period: refused unless synchronised.
  FakeHost s;
  s.settings.softwareTriggerSyncMode = 0;
  EXPECT_EQ(ClSetInfo(s, VRN_SOFTWARE_TRIGGER_WIDTH, 10), 39);
  s.settings.softwareTriggerSyncMode = 1;
  EXPECT_EQ(ClSetInfo(s, VRN_SOFTWARE_TRIGGER_WIDTH, 10), 1);
}

TEST(ClProgramming, JpegTables) {
  // The first eight luma steps in zigzag order. Quality 50 leaves the base table unscaled, so they
  // appear as they are.
  static const uint32_t kLumaZigZag[8] = {16, 11, 12, 14, 12, 10, 16, 14};
  JpegTable luma, chroma;
  JpegTables(50, &luma, &chroma);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(luma[k].quantiser, kLumaZigZag[k]);
  EXPECT_EQ(luma[63].quantiser, 99u);
  EXPECT_EQ(chroma[0].quantiser, 17u);
  JpegTables(100, &luma, &chroma);
  EXPECT_EQ(luma[0].quantiser, 1u);
  // The multiplier may not exceed 4095, so the quantiser is raised above 1 until it fits: 13452 /
  // 4095 is about 3.3, rounded up to 4.
  EXPECT_EQ(luma[63].quantiser, 4u);  // S = 13452 needs ceil(13452 / 4095)
  EXPECT_LE(luma[63].multiplier, 4095u);
  // Quality 0 is programmed as quality 1, with no division by zero.
  JpegTable q0, q1, c0;
  JpegTables(0, &q0, &c0);
  JpegTables(1, &q1, &c0);
  for (int k = 0; k < 64; ++k) EXPECT_EQ(q0[k].quantiser, q1[k].quantiser);
  // Quality 1 scales by 50, so 16 becomes 800 and is capped at 255.
  EXPECT_EQ(q1[0].quantiser, 255u);
  // The setter accepts 0 and programs the tables without failing.
  FakeHost h;
  EXPECT_EQ(ClSetInfo(h, VRN_JPEG_COMPRESS_QUALITY, 0), 1);
  // Offset 388 takes the luma quantisers one after another, and regs shows only the last of them.
  EXPECT_EQ(h.regs[388], 255u);
}

TEST(ClProgramming, GrabRegisterSet) {
  FakeHost h;
  h.settings.imageType = 0;
  h.settings.pixelDepth = 8;
  h.settings.tapNumber = 3;
  h.settings.imageWidth = 300;
  ClProgrammer p(h.settings, h);
  // With no line events registered, all 128 entries must be written as 0xFFFFFFFF, which the loop
  // below counts.
  ASSERT_EQ(p.ProgramGrabRegisters(h.CurrentLayout(), nullptr, 0), 1);
  int lineEvents = 0;
  for (const Write& w : h.writes) lineEvents += (w.offset == 68 && w.value == 0xFFFFFFFFu);
  EXPECT_EQ(lineEvents, 128);
  EXPECT_EQ(h.regs[40], 100u);  // three taps, mono: (width + ROI) / 3
  // The grab reset has to come before every other register write.
  EXPECT_EQ(h.writes.front(), (Write{52, 0}));
  EXPECT_EQ(h.items[25], 300u);
  // A line-scan frame of exactly one kernel block is not large.
  ClSettings s;
  s.kernelBlockSize = 0;
  // Starts as true so that the false expected below proves the function sets the flag itself.
  bool large = true;
  PixelFormatWord(s, {1024, 1024, 1, 1}, &large);
  EXPECT_FALSE(large);
  PixelFormatWord(s, {1024, 1024, 1, 1}, &large);
  // One more column gives 1025 * 1024 = 1049600 bytes, past the 1048576 of the frame that still
  // fits.
  PixelFormatWord(s, {1025, 1024, 1, 1}, &large);
  EXPECT_TRUE(large);
}
