// The order of board parameter writes against a list taken from the order the
// board expects, read-back into fresh settings, and the write variants.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GrabcoreParams.h"
#include "board_parameters.h"
#include "recording_board.h"

namespace grabstudio {
namespace {

using test::RecordingBoard;
using test::Write;

// Settings with a distinct value in most fields, on firmware type 10 with the
// shaft encoder's protect mode on: every conditional write of a Camera Link
// board is made.
struct Configured {
  BoardSettings settings;
  ImageFormatSettings format;
  // Most trigger numbers run upwards from 11, so two swapped fields show at once as two swapped
  // values in the list of writes. Fractions such as 66.9 and 46.9 are there to show that the board
  // gets the truncated integer, 66 and 46.
  Configured() {
    GeneralSettings& g = settings.general;
    g.clConfiguration = 1;  // what two taps of a colour image read back as
    // The 30 bits of this colour pixel go out as a data format of 10.
    g.imageType = 1, g.pixelBits = 30, g.scanType = 1, g.tapNumber = 2, g.tapArrangement = 3;
    g.bayerEnabled = true, g.bayerPattern = 2, g.pixelClockMHz = 66.9, g.dataValid = true, g.frameValid = false;
    g.lineValidFilter = true, g.longCableMode = true, g.lineTimeoutFactor = 300, g.pcieKernelBlockSize = 8;
    g.multipleLightCount = 2;
    format.width = 2048, format.height = 100, format.channels = 3, format.tapOffsetX = 4, format.imageOffsetX = 5;
    // The enhance mode is translated on its way: 1 is written as 3, and a 3 read from the board
    // becomes 1 again.
    format.validColumn = 6, format.signalEnhanceMode = 1, format.jpegQuality = 70, format.jpegEnable = true;
    format.rgbdExtendedMode = true;
    TriggerIoSettings& t = settings.triggerIo;
    t.triggerSource = 11, t.triggerMode = 12, t.triggerFrameCount = 13, t.triggerFrameActiveMode = 14;
    t.lineTimeoutReceiveMode = 15, t.triggerDelayMode = 16, t.input1Delay = 17, t.input2Delay = 18;
    t.input1DelayLines = 19, t.input2DelayLines = 20;
    // The fields of the two inputs are not written block by block. Sample and protect mode go out
    // for both inputs first (21, 22, 26, 27), then both trigger modes (23, 28), then polarity and
    // minimum width of each (24, 25, 29, 30).
    t.inputs[0] = {21, 22, 23, 24, 25};
    t.inputs[1] = {26, 27, 28, 29, 30};
    // Protect mode 1 is what lets the minimum interval be sent at all; 33.7 arrives as 33.
    t.shaftEncoderProtectMode = 1, t.shaftEncoderDivision = 31, t.shaftEncoderMinWidthNs = 32;
    t.shaftEncoderMinInterval = 33.7, t.shaftEncoderChannel = 34, t.shaftEncoderQuadSource = 35;
    t.shaftEncoderMultiply = 36, t.shaftEncoderValidDirection = 37, t.shaftEncoderReverseCompensation = 38;
    t.shaftEncoderCompensationLimit = 39, t.shaftEncoderDutyType = 40, t.shaftEncoderDutyWidth = 41;
    t.boardSync1Source = 8, t.boardSync2Source = 42, t.boardSync1TriggerMode = 43, t.boardSync2TriggerMode = 44;
    t.output1Source = 45, t.output1Polarity = true, t.output1Delay = 46.9, t.output2Source = 47;
    t.output2Polarity = false, t.output2Delay = 48.0;
    t.integrationSource = 5, t.integrationFrequencyHz = 2500.5, t.strobeSource = 10;
    t.cc1Source = 49, t.cc2Source = 50, t.cc3Source = 51, t.cc4Source = 52;
    // Method 2 uses both polarities and all four parameters, the widest form of the integration
    // writes.
    t.integrationMethod = 2, t.integrationPolarity1 = true, t.integrationPolarity2 = true;
    t.integrationParam1 = 53, t.integrationParam2 = 54, t.integrationParam3 = 55, t.integrationParam4 = 56;
    t.softwareTriggerPolarity = true, t.softwareTriggerSyncMode = true;
    // Written in another order than set here: period 59, width 58, delay 57, then count 60.
    t.softwareTriggerDelay = 57, t.softwareTriggerWidth = 58, t.softwareTriggerPeriod = 59, t.softwareTriggerCount = 60;
    t.strobeMethod = 1, t.strobePolarity = true;
    t.strobeParam1 = 61.5, t.strobeParam2 = 62, t.strobeParam3 = 63, t.strobeParam4 = 64;
  }
  // The result refers to this object's settings and format instead of copying them: a read-back
  // through it changes them, and the object must outlive it. The defaults stand for a Camera Link
  // board with firmware type 10.
  ParameterSet Set(bool cxp = false, uint8_t firmware = 10) { return {settings, format, cxp, firmware}; }
};

// The writes of `Configured` on a Camera Link board, in the board's order.
const std::vector<Write> kGoldenCameraLink = {
    {VRN_TAP_NUMBER, 2}, {VRN_IMAGE_WIDTH, 2048}, {VRN_IMAGE_HEIGHT, 100}, {VRN_IMAGE_OFFSET_X, 4},
    {VRN_IMAGE_ROI_X, 5}, {VRN_CL_VALID_COLUMN, 6}, {VRN_CL_SIGNAL_ENHANCE_MODE, 3},
    {VRN_PCIE_KERNAL_BLOCK_SIZE, 8}, {VRN_IMAGE_TYPE, 1}, {VRN_BAYER_PATTERN, 2},
    {VRN_JPEG_COMPRESS_ENABLE, 1}, {VRN_JPEG_COMPRESS_QUALITY, 70}, {VRN_RGBD_EXTENDED_MODE, 1},
    {VRN_DATA_FORMAT, 10}, {VRN_SCAN_TYPE, 1}, {VRN_TAP_ARRANGEMENT, 3}, {VRN_BAYER_PATTERN, 2},
    {VRN_PIXEL_CLOCK, 66}, {VRN_DATA_VALID_ENABLE, 1}, {VRN_CHECK_FRAME_VALID_SIGNAL, 0}, {VRN_LVAL_FILTER, 1},
    {VRN_CL_LONG_CABLE_WORKING_MODE, 1}, {VRN_FPGA_EXTERNAL_TRIGGER_TIMEOUT, 300},
    {VRN_BOARD_TRIGGER_SOURCE, 11}, {VRN_BOARD_TRIGGER_MODE, 12}, {VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT, 13},
    {VRN_TRIGGER_FRAME_ACTIVE_MODE, 14}, {VRN_RCV_MORE_DATA_IN_TRIGGER_MODE, 15},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE, 16}, {VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_IN_LINES, 19},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY_IN_LINES, 20}, {VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, 17},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, 18}, {VRN_MULTIPLE_LIGHT_COUNT, 2},
    {VRN_GENERAL_INPUT1_SAMPLE_MODE, 21}, {VRN_GENERAL_INPUT1_PROTECT_MODE, 22},
    {VRN_GENERAL_INPUT2_SAMPLE_MODE, 26}, {VRN_GENERAL_INPUT2_PROTECT_MODE, 27},
    {VRN_GENERAL_INPUT1_TRIGGER_MODE, 23}, {VRN_GENERAL_INPUT2_TRIGGER_MODE, 28}, {VRN_GENERAL_INPUT1_POLARITY, 24},
    {VRN_GENERAL_INPUT1_MIN_WIDTH, 25}, {VRN_GENERAL_INPUT2_POLARITY, 29}, {VRN_GENERAL_INPUT2_MIN_WIDTH, 30},
    {VRN_SHAFT_ENCODER1_PROTECT_MODE, 1}, {VRN_SHAFT_ENCODER1_PULSE_DROP, 31}, {VRN_SHAFT_ENCODER1_MIN_WIDTH, 32},
    {VRN_SHAFT_ENCODER1_MINIMUM_INTERVAL, 33}, {VRN_SHAFT_ENCODER1_CHANNEL, 34},
    {VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE, 35}, {VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, 36},
    {VRN_SHAFT_ENCODER1_VALID_DIRECTION, 37}, {VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION, 38},
    {VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION_LIMIT, 39}, {VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_TYPE, 40},
    {VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_WIDTH, 41}, {VRN_BOARD_SYNC_OUTPUT1_SOURCE, 8},
    {VRN_BOARD_SYNC_OUTPUT2_SOURCE, 42}, {VRN_BOARD_SYNC1_TRIGGER_MODE, 43}, {VRN_BOARD_SYNC2_TRIGGER_MODE, 44},
    {VRN_GENERAL_OUTPUT1_SOURCE, 45}, {VRN_GENERAL_OUTPUT1_POLARITY, 1}, {VRN_GENERAL_OUTPUT1_DELAY, 46},
    {VRN_GENERAL_OUTPUT2_SOURCE, 47}, {VRN_GENERAL_OUTPUT2_POLARITY, 0}, {VRN_GENERAL_OUTPUT2_DELAY, 48},
    {VRN_INTEGRATION_TRIGGER_SOURCE, 5}, {VRN_INTEGRATION_TRIGGER_FREQUENCY, 2500}, {VRN_STROBE_TRIGGER_SOURCE, 10},
    {VRN_CC1_SOURCE, 49}, {VRN_CC2_SOURCE, 50}, {VRN_CC3_SOURCE, 51}, {VRN_CC4_SOURCE, 52},
    {VRN_INTEGRATION_METHOD, 2}, {VRN_INTEGRATION_POLARITY1, 1}, {VRN_INTEGRATION_POLARITY2, 1},
    {VRN_INTEGRATION_PARAM1, 53}, {VRN_INTEGRATION_PARAM2, 54}, {VRN_INTEGRATION_PARAM3, 55},
    {VRN_INTEGRATION_PARAM4, 56}, {VRN_SFOTWARE_TRIGGER_POLARITY, 1}, {VRN_SOFTWARE_TRIGGER_SYNC_MODE, 1},
    {VRN_SOFTWARE_TRIGGER_PERIOD, 59}, {VRN_SOFTWARE_TRIGGER_WIDTH, 58}, {VRN_SOFTWARE_TRIGGER_DELAY, 57},
    {VRN_SOFTWARE_TRIGGER_COUNT, 60}, {VRN_STROBE_METHOD, 1}, {VRN_STROBE_POLARITY, 1}, {VRN_STROBE_PARAM1, 61},
    {VRN_STROBE_PARAM2, 62}, {VRN_STROBE_PARAM3, 63}, {VRN_STROBE_PARAM4, 64},
};

// Returns the names of the refused parameters in the order they were reported; an empty result
// means that no failure was reported.
std::vector<std::string> Apply(RecordingBoard& board, const ParameterSet& p) {
  std::vector<std::string> reports;
  ApplyBoardParameters(board, p, [&](const std::string& name) { reports.push_back(name); });
  return reports;
}

// The writes from the first of `id` on, `n` of them.
std::vector<Write> From(const std::vector<Write>& writes, unsigned id, size_t n) {
  // Matches on the identifier alone and takes its first occurrence, which matters for those
  // written twice, such as the Bayer pattern. The end is clamped to the list, so fewer than n
  // writes can come back.
  for (size_t i = 0; i < writes.size(); ++i)
    if (writes[i].first == id) return {writes.begin() + i, writes.begin() + std::min(writes.size(), i + n)};
  // An identifier that was never written gives an empty list, which fails the comparison in the
  // caller.
  return {};
}

TEST(BoardParameters, AppliesInTheBoardsOrder) {
  Configured c;
  RecordingBoard board;
  EXPECT_TRUE(Apply(board, c.Set()).empty());
  // Compares the complete list, so an extra, missing or moved write fails as well as a wrong
  // value. A new parameter has to be added to the golden list at its exact place.
  EXPECT_EQ(board.writes, kGoldenCameraLink);
}

TEST(BoardParameters, ReadBackRestoresTheSettings) {
  Configured c;
  RecordingBoard board;
  Apply(board, c.Set());
  // Starts from default settings, so a value can match only if it was read from the board or
  // equals the default.
  BoardSettings settings;
  ImageFormatSettings format;
  ReadBoardParameters(board, {settings, format, false, 10});
  // Doubles come back as the integers the board took; under the protect
  // mode the minimum interval is not read back and keeps its default.
  c.settings.general.pixelClockMHz = 66, c.settings.triggerIo.shaftEncoderMinInterval = 1.0;
  c.settings.triggerIo.output1Delay = 46, c.settings.triggerIo.integrationFrequencyHz = 2500;
  c.settings.triggerIo.strobeParam1 = 61;
  // Whole structs are compared: a new field that is written but not read back, or the reverse,
  // fails here once Configured gives it a value other than its default.
  EXPECT_EQ(settings.general, c.settings.general);
  EXPECT_EQ(settings.triggerIo, c.settings.triggerIo);
  EXPECT_EQ(format, c.format);
}

// The minimum interval is sent only while the protect mode is on, and read
// back only while it is off.
TEST(BoardParameters, MinimumIntervalTravelsOnlyWhileProtected) {
  for (int protect : {0, 1}) {
    Configured c;
    c.settings.triggerIo.shaftEncoderProtectMode = protect;
    RecordingBoard board;
    // 99 differs from both the default 1.0 and the 33 that would be sent, so the final check can
    // tell where the value came from.
    board.values[VRN_SHAFT_ENCODER1_MINIMUM_INTERVAL] = 99;
    Apply(board, c.Set());
    auto sent = [&] {
      for (auto [id, v] : board.writes)
        if (id == VRN_SHAFT_ENCODER1_MINIMUM_INTERVAL) return true;
      return false;
    };
    EXPECT_EQ(sent(), protect != 0) << protect;
    BoardSettings settings;
    ImageFormatSettings format;
    ReadBoardParameters(board, {settings, format, false, 10});
    // With the mode on, the board holds 33 by now but the setting stays at 1.0. With it off,
    // nothing was sent and the preset 99 is read.
    EXPECT_EQ(settings.triggerIo.shaftEncoderMinInterval, protect ? 1.0 : 99.0) << protect;
  }
}

// The tap number is the first write of all. If the board refuses it, it is tried again after the
// scan type, and only a refusal of that second try is reported.
TEST(BoardParameters, TapNumberRefusedFirstIsRetriedSilently) {
  Configured c;
  RecordingBoard board;
  board.refuse = {VRN_TAP_NUMBER};
  // Limits the refusal to the first attempt, so the retry gets through.
  board.refuseOnce = true;
  EXPECT_TRUE(Apply(board, c.Set()).empty());
  // In the golden order the tap arrangement follows the scan type directly; here the retry comes
  // in between.
  EXPECT_EQ(From(board.writes, VRN_SCAN_TYPE, 2), (std::vector<Write>{{VRN_SCAN_TYPE, 1}, {VRN_TAP_NUMBER, 2}}));
  // Refused for good, it is reported once, by the retry.
  RecordingBoard stubborn;
  stubborn.refuse = {VRN_TAP_NUMBER, VRN_IMAGE_WIDTH};
  // The image width comes first although the tap number was tried before it, because the first
  // refusal of the tap number stays silent.
  EXPECT_EQ(Apply(stubborn, c.Set()), (std::vector<std::string>{"image width", "tap number"}));
}

TEST(BoardParameters, WithoutABoardEveryReportedStepFails) {
  // Fails every read and write, which drives each step into its error branch.
  struct NoBoard : BoardIo {
    bool GetInfo(unsigned, int*) override { return false; }
    bool SetInfo(unsigned, int) override { return false; }
  } none;
  Configured c;
  std::vector<std::string> reports;
  ApplyBoardParameters(none, c.Set(), [&](const std::string& n) { reports.push_back(n); });
  // Every golden write but the first tap number, plus the tap number retry.
  EXPECT_EQ(reports.size(), kGoldenCameraLink.size());
  EXPECT_EQ(reports.front(), "image width");
  EXPECT_EQ(reports.back(), "strobe param4");
  // Kept to show that reads that fail leave the settings as they were instead of clearing them.
  BoardSettings before = c.settings;
  ReadBoardParameters(none, c.Set());
  EXPECT_EQ(c.settings, before);
}

// Variants of the integration and software-trigger writes.
TEST(BoardParameters, MethodAndBoardVariants) {
  // The length of fromMethod also sets how many writes are compared. Each list runs on past the
  // integration parameters, so one parameter too many would push the next write out of place and
  // fail.
  struct Case {
    int method;
    bool cxp;
    std::vector<Write> fromMethod;  // from the (first) integration method write on
  };
  // Method 0 sends one polarity and two parameters, method 3 only a polarity, and method 7 nothing
  // beyond itself. Method 4 fills the four integration parameters from the software trigger
  // instead: delay 57, width 58, period 59 and count 60, not the configured 53 to 56. The software
  // trigger's own writes still follow.
  const Case cases[] = {
      {0, false, {{VRN_INTEGRATION_METHOD, 0}, {VRN_INTEGRATION_POLARITY1, 1}, {VRN_INTEGRATION_PARAM1, 53},
                  {VRN_INTEGRATION_PARAM2, 54}, {VRN_SFOTWARE_TRIGGER_POLARITY, 1}}},
      {3, false, {{VRN_INTEGRATION_METHOD, 3}, {VRN_INTEGRATION_POLARITY1, 1}, {VRN_SFOTWARE_TRIGGER_POLARITY, 1}}},
      {4, false, {{VRN_INTEGRATION_METHOD, 4}, {VRN_INTEGRATION_POLARITY1, 1}, {VRN_INTEGRATION_POLARITY2, 1},
                  {VRN_INTEGRATION_PARAM1, 57}, {VRN_INTEGRATION_PARAM2, 58}, {VRN_INTEGRATION_PARAM3, 59},
                  {VRN_INTEGRATION_PARAM4, 60}, {VRN_SFOTWARE_TRIGGER_POLARITY, 1},
                  {VRN_SOFTWARE_TRIGGER_SYNC_MODE, 1}, {VRN_SOFTWARE_TRIGGER_PERIOD, 59}}},
      {7, false, {{VRN_INTEGRATION_METHOD, 7}, {VRN_SFOTWARE_TRIGGER_POLARITY, 1}}},
      // CoaXPress: the method goes twice, the software trigger through the
      // integration identifiers.
      {0, true, {{VRN_INTEGRATION_METHOD, 0}, {VRN_INTEGRATION_POLARITY1, 1}, {VRN_INTEGRATION_PARAM1, 53},
                 {VRN_INTEGRATION_PARAM2, 54}, {VRN_INTEGRATION_METHOD, 0}, {VRN_SFOTWARE_TRIGGER_POLARITY, 1},
                 {VRN_SOFTWARE_TRIGGER_SYNC_MODE, 1}, {VRN_INTEGRATION_PARAM1, 57}, {VRN_INTEGRATION_PARAM2, 58},
                 {VRN_INTEGRATION_PARAM3, 59}, {VRN_INTEGRATION_PARAM4, 60}, {VRN_STROBE_METHOD, 1}}},
  };
  for (const Case& k : cases) {
    Configured c;
    c.settings.triggerIo.integrationMethod = k.method;
    // Set in all cases, but expected among the writes only on the CoaXPress board.
    c.settings.triggerIo.cxpTriggerSelector = 9;
    RecordingBoard board;
    Apply(board, c.Set(k.cxp));
    EXPECT_EQ(From(board.writes, VRN_INTEGRATION_METHOD, k.fromMethod.size()), k.fromMethod) << k.method << k.cxp;
    // The write right after the strobe source tells the two boards apart: the trigger output
    // selector on CoaXPress, the first CC source on Camera Link.
    const Write afterStrobe = k.cxp ? Write{VRN_CXP_TRIGGER_OUTPUT_SELECTOR, 9} : Write{VRN_CC1_SOURCE, 49};
    EXPECT_EQ(From(board.writes, VRN_STROBE_TRIGGER_SOURCE, 2)[1], afterStrobe);
  }
}

TEST(BoardParameters, JpegOnlyOnFirmwareTenButAlwaysReadBack) {
  Configured c;
  RecordingBoard board;
  // Firmware type 3 must suppress both JPEG writes although the settings enable compression.
  Apply(board, c.Set(false, 3));
  for (auto [id, v] : board.writes) {
    EXPECT_NE(id, unsigned{VRN_JPEG_COMPRESS_ENABLE});
    EXPECT_NE(id, unsigned{VRN_JPEG_COMPRESS_QUALITY});
  }
  // Put in by hand because nothing was sent; a result of 90 instead of the configured 70 proves
  // that the read ignores the firmware type.
  board.values[VRN_JPEG_COMPRESS_QUALITY] = 90;
  ReadBoardParameters(board, c.Set(false, 3));
  EXPECT_EQ(c.format.jpegQuality, 90);
}

TEST(BoardParameters, ReadBackConversions) {
  // The first three values are what the board reports, the last two what the settings must hold
  // afterwards.
  struct Case {
    int taps, imageType, enhance, clConfiguration, signalEnhanceMode;
  };
  // Tap counts give the Camera Link configuration (5 keeps it); 3 comes back as 1.
  for (const Case& k : {Case{1, 1, 3, 0, 1}, Case{2, 0, 2, 0, 2}, Case{2, 1, 0, 1, 0}, Case{3, 1, 1, 2, 1},
                        Case{4, 1, 0, 1, 0}, Case{8, 1, 0, 2, 0}, Case{10, 1, 0, 3, 0}, Case{5, 1, 0, 7, 0}}) {
    BoardSettings settings;
    // 7 is none of the results for a known tap count, so it shows that five taps leave the
    // configuration alone. Two taps depend on the image type as well: type 0 gives configuration
    // 0, type 1 gives 1.
    settings.general.clConfiguration = 7;
    ImageFormatSettings format;
    RecordingBoard board;
    board.values = {{VRN_TAP_NUMBER, k.taps}, {VRN_IMAGE_TYPE, k.imageType}, {VRN_CL_SIGNAL_ENHANCE_MODE, k.enhance}};
    ReadBoardParameters(board, {settings, format});
    EXPECT_EQ(settings.general.clConfiguration, k.clConfiguration) << k.taps;
    EXPECT_EQ(format.signalEnhanceMode, k.signalEnhanceMode) << k.enhance;
  }
}

TEST(BoardParameters, DeriveImageFormat) {
  struct Case {
    int pixelBits, imageType, bufferBits, auxBits, channels;
  };
  // The size per channel is rounded up to whole bytes and multiplied by the channels: 36 bits in
  // three channels are 12 each, stored as 16, which makes 48. With four channels the same 36 bits
  // need 64. At 9 bits with one channel the two sizes part: the buffer has 8 bits and the
  // auxiliary one 16.
  for (const Case& k : {Case{36, 1, 48, 48, 3}, Case{36, 2, 64, 64, 4}, Case{12, 0, 16, 16, 1}, Case{9, 0, 8, 16, 1},
                        Case{24, 3, 24, 24, 3}, Case{56, 4, 64, 64, 4}}) {
    GeneralSettings g;
    g.pixelBits = k.pixelBits, g.imageType = k.imageType;
    ImageFormatSettings f;
    DeriveImageFormat(g, f);
    EXPECT_EQ(f.bufferBits, k.bufferBits) << k.pixelBits;
    EXPECT_EQ(f.auxBits, k.auxBits) << k.pixelBits;
    EXPECT_EQ(f.channels, k.channels) << k.pixelBits;
  }
}

}  // namespace
}  // namespace grabstudio
