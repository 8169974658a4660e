// Board parameters and register programming of the CoaXPress board on the
// simulated boards: value checks, the registers a set writes, live values
// and the adjustments after a configuration load.
#include <cstdio>

#include "GrabcoreParams.h"
#include "cxp_env.h"
#include "param_case.h"

using namespace zun_cxp;
using namespace cxptest;

namespace {
uint32_t Reg(ZunBoardCXPPCIe& b, uint32_t offset) {
  uint32_t v = 0;
  EXPECT_EQ(b.ReadRegister(offset, &v), 1);
  return v;
}

class CxpSetInfo : public testing::TestWithParam<ParamCase> {};

TEST_P(CxpSetInfo, ChecksStoresAndProgramsTheRegister) {
  Host();
  const ParamCase& c = GetParam();
  Opened b(c.board, Info(0));
  ASSERT_EQ(b.status, 1);
  for (auto [id, v] : c.before) {
    ASSERT_EQ(b->SetInfo(id, v), 1) << std::hex << id;
  }
  EXPECT_EQ(b->SetInfo(c.id, c.value), c.status);
  if (c.reg != kNoRegister) {
    EXPECT_EQ(Reg(*b.board, c.reg), c.regValue);
  }
  int v = -7;
  EXPECT_EQ(b->GetInfo(c.id, &v), 1);
  EXPECT_EQ(v, c.readBack);
}

// Port registers are the plain offsets: the boards are opened on master 0.
const ParamCase kSetCases[] = {
    {"PulseDropFive", kGrab, {}, VRN_SHAFT_ENCODER1_PULSE_DROP, 5, 1, 0x10128, 4, 5},
    {"PulseDropZero", kGrab, {{VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, 2}}, VRN_SHAFT_ENCODER1_PULSE_DROP, 0, 1, 0x10128,
     0x2000000, 0},
    {"StrobeTimeInNanoseconds", kGrab, {}, VRN_STROBE_PARAM1, 1000, 1, 0x10130, 1000, 1000},
    {"StrobeTimeIn8nsTicks", kSfp, {}, VRN_STROBE_PARAM1, 1000, 1, 0x10130, 125, 1000},
    {"DebounceDividedByEightEverywhere", kGrab, {}, VRN_CXP_SHAFT_ENCODER_DEBOUNCE, 100, 1, 0x10138, 12, 100},
    {"LineTriggerPeriod", kGrab, {}, VRN_INTEGRATION_TRIGGER_FREQUENCY, 100000, 1, 0x10100, 1250, 100000},
    {"LineTriggerAboveLimitStoresTheLimit", kModel82, {}, VRN_INTEGRATION_TRIGGER_FREQUENCY, 200000, 4, kNoRegister, 0,
     146000},
    {"LineTriggerLimitDoublesWithEdgeMode", kModel82, {{VRN_CXP_TRIG_EDGE_MODE, 1}},
     VRN_INTEGRATION_TRIGGER_FREQUENCY, 200000, 1, 0x10100, 625, 200000},
    {"IntegrationWidthBelowTheTickMinimum", kSfp, {}, VRN_INTEGRATION_PARAM2, 700, 4, kNoRegister, 0, 720},
    {"IntegrationDelayHasNoMinimum", kSfp, {}, VRN_INTEGRATION_PARAM1, 700, 1, 0x10110, 87, 700},
    {"PoCXPChannelBeyondTwoPorts", kModel82, {}, VRN_CXP_PoCXP_CHANNEL, 2, 4, kNoRegister, 0, 0},
    {"PoCXPChannelOfAnEightPortBoard", kGrab, {}, VRN_CXP_PoCXP_CHANNEL, 7, 1, kNoRegister, 0, 7},
    {"GeneralOutputWord", kGrab,
     {{VRN_GENERAL_OUTPUT1_POLARITY, 1}, {VRN_CXP_GENERAL_OUTPUT1_THRESHOLD, 1},
      {VRN_CXP_GENERAL_OUTPUT1_SOURCE_CHANNEL, 3}},
     VRN_GENERAL_OUTPUT1_SOURCE, 2, 1, 112, 0x01030301, 2},
    {"GeneralInputWord", kGrab, {{VRN_GENERAL_INPUT1_TRIGGER_MODE, 1}, {VRN_GENERAL_INPUT1_POLARITY, 1}},
     VRN_GENERAL_INPUT1_MIN_WIDTH, 800, 1, 0x10120, 0xC0000064, 800},
    {"UnusedBoardSyncLine", kGrab, {}, VRN_BOARD_SYNC_OUTPUT1_SOURCE, 9, 1, 784, 0x810, 9},
    {"BoardSyncLineUsedByTheTrigger", kGrab, {{VRN_BOARD_SYNC_OUTPUT1_SOURCE, 2}}, VRN_BOARD_TRIGGER_SOURCE, 3, 1, 784,
     0x200, 3},
    {"TriggerSourceCode", kGrab, {}, VRN_BOARD_TRIGGER_SOURCE, 5, 1, 0x10148, 3, 5},
    {"TriggerSourceTwoRefused", kGrab, {}, VRN_BOARD_TRIGGER_SOURCE, 2, 4, kNoRegister, 0, 0},
    {"StrobeWord", kGrab, {{VRN_STROBE_POLARITY, 1}}, VRN_STROBE_TRIGGER_SOURCE, 7, 1, 0x1012C, 0x40001, 7},
    {"CameraSyncOnModel82", kModel82, {{VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE_CHANNEL, 1}},
     VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE, 2, 1, 808, 0x102, 2},
    {"CameraSyncElsewhere", kGrab, {{VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE_CHANNEL, 1}},
     VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE, 2, 1, 816, 0x102, 2},
    {"WidthNotAMultipleOfEight", kGrab, {}, VRN_IMAGE_WIDTH, 1028, 4, kNoRegister, 0, 1024},
    {"ThumbnailHeightMultiple", kJpeg, {{VRN_IMAGE_TYPE, 0}, {VRN_THUMBNAIL_SIZE_FACTOR, 8}}, VRN_IMAGE_HEIGHT, 1000,
     1, kNoRegister, 0, 1000},
    {"ThumbnailHeightNotAMultiple", kJpeg, {{VRN_IMAGE_TYPE, 0}, {VRN_THUMBNAIL_SIZE_FACTOR, 8}}, VRN_IMAGE_HEIGHT,
     1004, 4, kNoRegister, 0, 1024},
    {"ThumbnailNeedsTheCapability", kGrab, {}, VRN_THUMBNAIL_SIZE_FACTOR, 8, 45, kNoRegister, 0, 0},
    {"JpegNeedsColour", kJpeg, {{VRN_IMAGE_TYPE, 0}}, VRN_JPEG_COMPRESS_ENABLE, 1, 4, kNoRegister, 0, 0},
    {"TriggerModeOnFirmwareTypeZero", kMailbox, {}, VRN_BOARD_TRIGGER_MODE, 3, 1, 0x10018, 3, 3},
    {"OutterFrameCountOnFirmwareTypeZero", kMailbox, {}, VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT, 4, 1, 0x10014, 3,
     4},
    {"FrameBufferCountAboveThirtyTwo", kGrab, {}, VRN_FRAME_BUFFER_COUNT, 33, 4, kNoRegister, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, CxpSetInfo, testing::ValuesIn(kSetCases),
                         [](const auto& info) { return std::string(info.param.what); });

// Live values and answers that do not come from the cache.
TEST(CxpGetInfo, LiveValuesAndRefusals) {
  Host();
  Opened b(kGrab, Info(0));
  ASSERT_EQ(b.status, 1);
  int v = 0;
  EXPECT_EQ(b->GetInfo(0x20000003, &v), 1);
  EXPECT_EQ(v, 0);  // the stand-in reports a 5 GT/s x8 link
  EXPECT_EQ(b->GetInfo(0x30000003, &v), 4);
  EXPECT_EQ(v, -1);  // no frame yet
  ASSERT_EQ(b->WriteRegister(0x8C, 1000), 1);
  EXPECT_EQ(b->GetInfo(VRN_CXP_TEMPERATURE, &v), 1);
  EXPECT_EQ(v, 411);
  EXPECT_EQ(b->GetInfo(VRN_CXP_SHAFT_ENCODER_TICK_RESET, &v), 45);
  EXPECT_EQ(b->SetInfo(VRN_FPGA_SERIAL_NUMBER, 1), 39);
  EXPECT_EQ(b->SetInfo(0x7FFFFFFF, 1), 45);
  EXPECT_EQ(b->GetInfo(0x10000077, &v), 46);  // only inside a frame callback
  EXPECT_EQ(b->GetInfo(0x20000008, &v), 4);   // no edge callback registered
  // Float slots read rounded, strobe times truncated.
  b->Settings().pixelClock = 39.6f;
  b->Settings().strobeParam[1] = 99.9f;
  EXPECT_EQ(b->GetInfo(VRN_PIXEL_CLOCK, &v), 1);
  EXPECT_EQ(v, 40);
  EXPECT_EQ(b->GetInfo(VRN_STROBE_PARAM2, &v), 1);
  EXPECT_EQ(v, 99);
  // The trigger level exists on SFP models only.
  Opened sfp(kSfp, Info(0));
  ASSERT_EQ(sfp.status, 1);
  EXPECT_EQ(sfp->SetInfo(VRN_CXP_TRIG_LEVEL, 2), 1);
  EXPECT_EQ(b->SetInfo(VRN_CXP_TRIG_LEVEL, 2), 24);

  Opened mailbox(kMailbox, Info(0));
  ASSERT_EQ(mailbox.status, 1);
  ASSERT_EQ(mailbox->WriteRegister(0x8C, 1000), 1);
  EXPECT_EQ(mailbox->GetInfo(VRN_CXP_TEMPERATURE, &v), 1);
  EXPECT_EQ(v, 3);
}

// VRN_FRAME_SIZE answers frames below 2 GiB; from 2 GiB on it is refused
// with 4 and output 0, while the low and high words always answer.
TEST(CxpGetInfo, FrameSizeFromTwoGiBIsRefused) {
  Host();
  Opened b(kGrab, Info(0));
  ASSERT_EQ(b.status, 1);
  const struct {
    int height;
    int status;
    int value;
  } cases[] = {{16383, 1, 2147352576}, {16384, 4, 0}, {24576, 4, 0}, {32768, 4, 0}};
  for (const auto& c : cases) {
    b->Settings().imageWidth = 32768;
    b->Settings().imageHeight = c.height;
    b->Settings().imageType = 2;  // four 8-bit channels
    b->Settings().pixelDepth = 32;
    int v = -7;
    EXPECT_EQ(b->GetInfo(VRN_FRAME_SIZE, &v), c.status) << c.height;
    EXPECT_EQ(v, c.value) << c.height;
    const uint64_t bytes = 32768ull * c.height * 4;
    EXPECT_EQ(b->GetInfo(VRN_FRAME_SIZE_LOW, &v), 1);
    EXPECT_EQ(static_cast<uint32_t>(v), static_cast<uint32_t>(bytes));
    EXPECT_EQ(b->GetInfo(VRN_FRAME_SIZE_HIGH, &v), 1);
    EXPECT_EQ(static_cast<uint32_t>(v), static_cast<uint32_t>(bytes >> 32));
  }
}

// JPEG quality programs the quantisers: the last luminance group holds the
// last four coefficients of the standard table at quality 50; at quality 100
// the quantisers are 1 except where the scale value exceeds 4095, which
// gives ceil(w / 4095).
TEST(CxpJpeg, QuantisersFollowTheQuality) {
  Host();
  Opened b(kJpeg, Info(0));
  ASSERT_EQ(b.status, 1);
  ASSERT_EQ(b->SetInfo(VRN_IMAGE_TYPE, 1), 1);
  ASSERT_EQ(b->SetInfo(VRN_JPEG_COMPRESS_ENABLE, 1), 1);
  const uint32_t K = 0x100000 * b->CameraId();
  EXPECT_EQ(Reg(*b.board, K + 0x10003C), 1u);
  ASSERT_EQ(b->SetInfo(VRN_JPEG_COMPRESS_QUALITY, 50), 1);
  EXPECT_EQ(Reg(*b.board, K + 0x10013C), 0x6367655Cu);
  ASSERT_EQ(b->SetInfo(VRN_JPEG_COMPRESS_QUALITY, 100), 1);
  EXPECT_EQ(Reg(*b.board, K + 0x10013C), 0x04020202u);
  EXPECT_EQ(b->SetInfo(VRN_JPEG_COMPRESS_QUALITY, 101), 4);
  ASSERT_EQ(b->SetInfo(VRN_IMAGE_TYPE, 3), 1);
  EXPECT_EQ(Reg(*b.board, K + 0x10003C), 3u);
  EXPECT_EQ(b->SetInfo(VRN_IMAGE_TYPE, 0), 4);  // compression needs colour
}

// A configuration saved on a board with thumbnails loads on a board without
// them with the thumbnail factor dropped; the other values come through.
TEST(CxpConfigFile, LoadAdjustsWhatTheBoardLacks) {
  Host();
  std::string path = std::string(getenv("VORN_RUNTIME_DIR")) + "/thumb.trcf";
  {
    Opened jpeg(kJpeg, Info(0));
    ASSERT_EQ(jpeg.status, 1);
    ASSERT_EQ(jpeg->SetInfo(VRN_IMAGE_TYPE, 0), 1);
    ASSERT_EQ(jpeg->SetInfo(VRN_THUMBNAIL_SIZE_FACTOR, 8), 1);
    ASSERT_EQ(jpeg->SetInfo(VRN_IMAGE_HEIGHT, 512), 1);
    ASSERT_EQ(jpeg->SetInfo(VRN_INTEGRATION_PARAM2, 800), 1);
    ASSERT_EQ(jpeg->SaveConfigurationToFile(path.c_str()), 1);
    jpeg->SetInfo(VRN_THUMBNAIL_SIZE_FACTOR, 0);
  }
  Opened plain(kGrab, Info(0));
  ASSERT_EQ(plain.status, 1);
  ASSERT_EQ(plain->LoadConfigurationFromFile(path.c_str()), 1);
  int v = -1;
  EXPECT_EQ(plain->GetInfo(VRN_THUMBNAIL_SIZE_FACTOR, &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(plain->GetInfo(VRN_IMAGE_HEIGHT, &v), 1);
  EXPECT_EQ(v, 512);
  EXPECT_EQ(plain->GetInfo(VRN_INTEGRATION_PARAM2, &v), 1);
  EXPECT_EQ(v, 800);
  plain->SetInfo(VRN_IMAGE_HEIGHT, 1024);
  std::remove(path.c_str());
}

}  // namespace
