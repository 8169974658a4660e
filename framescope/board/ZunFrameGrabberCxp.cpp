/*
 * Turns an opened CXP board into a set of parameter records and keeps those records consistent
 * with one another. open() reads the board-type word, then buildParameterTable() filters one
 * static table by what the board can do, with most capability flags derived from firmware version
 * and type while the table is being built. settle() then runs the dependency rules in a fixed
 * order, and a later write through applyParam() runs just the rules listed for that parameter. The
 * rules share the records, looked up by id, and the capability flags. A rule may write another
 * parameter and so start that one's rules, which makes their order matter.
 */
#include "ZunFrameGrabberCxp.h"

#include <algorithm>
#include <string>

namespace {

using namespace boardtable;

// Which boards have a row or an item.
enum Cond {
  // The switch in buildParameterTable answers these conditions, and a value without a case there
  // counts as false, so a new condition needs a new case. kClass0 to kClass2 must stay
  // consecutive: FirmwareTypeItems adds the class number to kClass0 and the switch subtracts it
  // again.
  kSfp = 1, kNotSfp, kThumb, kT1, kT2, kLevel, kFrameActive, kWide, kNarrow, kFrameStrobe, kCamSync, kDebounce,
  kF7, kFourChannels, kEightChannels, kNs, kUs, kNsF7, kNsNotF7, kDifferential, kClass0, kClass1, kClass2,
};

// The board-type word: class in bits 24-31, thumbnail support in bits 16-17.
constexpr uint32_t kBoardTypeInfo = 0x10000045u;
// The nanosecond limit is eight times the microsecond limit below (8 * 33554431 = 268435448). It
// is therefore a multiple of 8, the step given to the nanosecond rows that use it.
constexpr int kNsMax = 268435448;
constexpr int kUsMax = 33554431;

#define ROW BOARD_ROW

// The firmware type items name the board class.
std::vector<Item> FirmwareTypeItems() {
  // Static and never changed once filled, so the c_str() pointers handed to the items stay valid
  // after the function returns.
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    // The class is the outer loop, so each class owns five neighbouring texts and text i of class
    // c sits at c * 5 + i.
    for (const char* cls : {"CXP6", "CXP12", "Tarsel-SFP"})
      for (const char* cameras : {"1", "2", "1-4", "1-2", "2-8"})
        t.push_back(std::string("1 Board with ") + cameras + " Camera(" + cls + ")");
    return t;
  }();
  // The board's codes for the five camera layouts, in the order of the camera strings above; the
  // last one, 7, does not follow from its position.
  static const int kValues[] = {0, 1, 2, 3, 7};
  std::vector<Item> items;
  // For c = 1 and i = 3 this takes text 8, "1 Board with 1-2 Camera(CXP12)", gives it the code 3
  // and ties it to kClass1, so a board is offered the five texts of its own class.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 5; ++i) items.push_back({texts[c * 5 + i].c_str(), kValues[i], kClass0 + c});
  return items;
}

// Channel letters A to H: the first four always, the others when `more` holds.
std::vector<Item> Channels(int cd, int efgh) {
  // A and B are unconditional, C and D depend on cd, and E to H depend on efgh. The general
  // outputs pass kFourChannels and kEightChannels, which leaves A and B alone on two-channel
  // boards, while the power channel row passes kAlways and kF7.
  return {{"A"}, {"B"}, {"C", -1, cd}, {"D", -1, cd}, {"E", -1, efgh}, {"F", -1, efgh}, {"G", -1, efgh},
          {"H", -1, efgh}};
}

// Shared by the two selector rows, which differ in label and board class but have the same id.
// updateBoardSyncAccess relies on "Board Sync1" standing at position 3 and "Board Sync2" at 4, so
// new entries must not go in front of them.
const std::vector<Item> kTriggerSelector = {{"No Use"}, {"Integration Signal1"}, {"Integration Signal2"},
                                            {"Board Sync1"}, {"Board Sync2"}};
const std::vector<Item> kEdgeMode = {{"Double Edge"}, {"Rise Only"}};
// Each sync output lists the opposite sync line as a source and never itself; the caller passes
// that line's name.
std::vector<Item> SyncSources(const char* otherSync) {
  return {{"Not Use", 0},           {"Internal Trigger", 1},    {"General Input1", 2},  {"General Input2", 3},
          {"Integration Signal1", 5}, {"Integration Signal2", 6}, {"Strobe Signal1", 7}, {otherSync, 8}};
}
constexpr uint8_t kRB = kReadBack;

// Several ids occur in more than one row, for instance a delay in microseconds and in nanoseconds,
// or the two encoder division ranges. The conditions of such rows exclude each other, so a board
// gets at most one record per id, which the rules need because they look records up by id. The
// firmware type row has to stay ahead of the rows whose conditions use flags set by
// deriveCapabilities, since its callback fills them.
const std::vector<Category>& Table() {
  static const std::vector<Category> table = {
      {"General",
       {ROW("Version", VRN_FPGA_VERSION, kParamText, {}, 0, kMaxInt, kAlways, kAlways),
        ROW("Firmware Type", VRN_CXP_FIRMWARE_TYPE, kParamEnum, FirmwareTypeItems(), 0, kMaxInt, kAlways, kAlways),
        ROW("Serial Number", VRN_FPGA_SERIAL_NUMBER, kParamText, {}, 0, kMaxInt, kAlways, kAlways),
        ROW("Scan Type", VRN_SCAN_TYPE, kParamEnum, kScanTypes),
        ROW("Data Format", VRN_DATA_FORMAT, kParamEnum,
            kDataFormats),
        ROW("Image Type", VRN_IMAGE_TYPE, kParamEnum,
            kImageTypes),
        ROW("Bayer Pattern", VRN_BAYER_PATTERN, kParamEnum, kBayerPatterns),
        ROW("Image Width", VRN_IMAGE_WIDTH, kParamInteger, {}, 16, 65535, kAlways, kNever, 8),
        ROW("Image Height", VRN_IMAGE_HEIGHT, kParamInteger, {}, 1),
        ROW("Packed Transfer", VRN_CXP_DATA_PACKED_TRANSFER, kParamBool, {}),
        ROW("Thumbnail Size Factor", VRN_THUMBNAIL_SIZE_FACTOR, kParamEnum,
            {{"0", 0}, {"4", 4, kT1}, {"8", 8}, {"16", 16}, {"32", 32}}, 0, kMaxInt, kThumb),
        ROW("JPEG Compress", VRN_JPEG_COMPRESS_ENABLE, kParamBool, {}, 0, kMaxInt, kT2),
        ROW("JPEG Compress Quality", VRN_JPEG_COMPRESS_QUALITY, kParamInteger, {}, 1, 100, kT2),
        ROW("Working Mode", VRN_BOARD_TRIGGER_MODE, kParamEnum,
            {{"Free Run", 0}, {"Trigger Pulse", 1}, {"Trigger Level", 2, kLevel}, {"Frame Active", 3, kFrameActive}}),
        ROW("Trigger Source", VRN_BOARD_TRIGGER_SOURCE, kParamEnum,
            {{"General Input1", 0}, {"General Input2", 1}, {"Board Sync1", 3}, {"Board Sync2", 4},
             {"Software Trigger", 6}, {"Internal Trigger", 5}, {"Integration Signal1", 7},
             {"Integration Signal2", 8}}),
        ROW("Hardware Trigger Frame Count", VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT, kParamInteger, {}, 1, 1024),
        ROW("Hardware Trigger Delay1(us)", VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, kParamInteger, {}, 0, kMaxInt,
            kUs),
        ROW("Hardware Trigger Delay1(ns)", VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, kParamInteger, {}, 0, kMaxInt,
            kNs, kNever, 8),
        ROW("Hardware Trigger Delay2(us)", VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, kParamInteger, {}, 0, kMaxInt,
            kUs),
        ROW("Hardware Trigger Delay2(ns)", VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, kParamInteger, {}, 0, kMaxInt,
            kNs, kNever, 8),
        ROW("Chunk Count Minimum", VRN_CHUNK_COUNT_MINIMUM, kParamInteger, {}, 1, 32),
        ROW("Time Out(ms)", VRN_TIME_OUT, kParamInteger, {}, -1)}},
      {"Tap Pattern",
       {ROW("Tap Number", VRN_TAP_NUMBER, kParamEnum, {}),
        ROW("Tap Arrangement", VRN_TAP_ARRANGEMENT, kParamEnum, {{"Geometry_1X_1Y", 1}, {"Geometry_1X_2YE", 2}})}},
      {"IO Control",
       {ROW("General Input1 Type", VRN_CXP_GENERAL_INPUT1_TYPE, kParamEnum,
            {{"Differential", -1, kDifferential}, {"Single End"}}),
        ROW("General Input1 Trigger Mode", VRN_GENERAL_INPUT1_TRIGGER_MODE, kParamEnum,
            kInputTriggerModes),
        ROW("General Input1 Polarity", VRN_GENERAL_INPUT1_POLARITY, kParamEnum, kEdges),
        ROW("General Input1 Min Width(ns)", VRN_GENERAL_INPUT1_MIN_WIDTH, kParamInteger, {}, 50),
        ROW("General Input2 Type", VRN_CXP_GENERAL_INPUT2_TYPE, kParamEnum,
            {{"Differential", -1, kDifferential}, {"Single End"}}),
        ROW("General Input2 Trigger Mode", VRN_GENERAL_INPUT2_TRIGGER_MODE, kParamEnum,
            kInputTriggerModes),
        ROW("General Input2 Polarity", VRN_GENERAL_INPUT2_POLARITY, kParamEnum, kEdges),
        ROW("General Input2 Min Width(ns)", VRN_GENERAL_INPUT2_MIN_WIDTH, kParamInteger, {}, 50),
        ROW("Shaft Encoder Multiply Factor", VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, kParamEnum,
            kMultiplyFactors),
        ROW("Shaft Encoder Channel", VRN_SHAFT_ENCODER1_CHANNEL, kParamEnum, {{"A"}, {"B"}}),
        ROW("Shaft Encoder Division Factor", VRN_SHAFT_ENCODER1_PULSE_DROP, kParamInteger, {}, 0, 255, kNarrow),
        ROW("Shaft Encoder Division Factor", VRN_SHAFT_ENCODER1_PULSE_DROP, kParamInteger, {}, 0, 65535, kWide),
        ROW("Shaft Encoder Debounce", VRN_CXP_SHAFT_ENCODER_DEBOUNCE, kParamInteger, {}, 0, 65535),
        ROW("Shaft Encoder Tick Mode", VRN_CXP_SHAFT_ENCODER_TICK_MODE, kParamEnum,
            {{"Follow Direction"}, {"Any Direction"}}),
        ROW("Shaft Encoder Tick Max", VRN_CXP_SHAFT_ENCODER_TICK_MAX, kParamInteger, {}, kMinInt),
        ROW("Shaft Encoder Tick Reset", VRN_CXP_SHAFT_ENCODER_TICK_RESET, kParamCommand, {}),
        ROW("Shaft Encoder Tick Count", VRN_CXP_SHAFT_ENCODER_TICK_COUNT, kParamInteger, {}, kMinInt, kMaxInt,
            kAlways, kAlways, 1, kRB),
        ROW("Shaft Encoder Reverse Mode", VRN_CXP_SHAFT_ENCODER_REVERSE_MODE, kParamEnum,
            {{"Forward Only", 0}, {"Backward Only", 2}, {"Any Direction", 1}}),
        ROW("Shaft Encoder Reverse Max", VRN_CXP_SHAFT_ENCODER_REVERSE_MAX, kParamInteger, {}, 0, 65535),
        ROW("Shaft Encoder Reverse Reset", VRN_CXP_SHAFT_ENCODER_REVERSE_RESET, kParamCommand, {}),
        ROW("Shaft Encoder Reverse Count", VRN_CXP_SHAFT_ENCODER_REVERSE_COUNT, kParamInteger, {}, 0, 65535, kAlways,
            kAlways, 1, kRB),
        ROW("Internal Trigger Frequency", VRN_INTEGRATION_TRIGGER_FREQUENCY, kParamInteger, {}, 1, 584000, kNotSfp),
        ROW("Internal Trigger Frequency", VRN_INTEGRATION_TRIGGER_FREQUENCY, kParamInteger, {}, 1, 2000000, kSfp),
        ROW("Trigger Selector", VRN_CXP_TRIGGER_OUTPUT_SELECTOR, kParamEnum, kTriggerSelector, 0, kMaxInt, kSfp),
        ROW("CXP Trigger Selector", VRN_CXP_TRIGGER_OUTPUT_SELECTOR, kParamEnum, kTriggerSelector, 0, kMaxInt,
            kNotSfp),
        ROW("Trigger Edge Mode", VRN_CXP_TRIG_EDGE_MODE, kParamEnum, kEdgeMode, 0, kMaxInt, kSfp),
        ROW("CXP Trigger Edge Mode", VRN_CXP_TRIG_EDGE_MODE, kParamEnum, kEdgeMode, 0, kMaxInt, kNotSfp),
        ROW("Trigger Level Mode", VRN_CXP_TRIG_LEVEL, kParamEnum,
            {{"All Low"}, {"All High"}, {"General Input1"}, {"General Input2"}}, 0, kMaxInt, kSfp)}},
      {"Integration Method",
       {ROW("Integration Trigger Source", VRN_INTEGRATION_TRIGGER_SOURCE, kParamEnum,
            {{"Internal Trigger", 0}, {"External General Input1", 1}, {"External General Input2", 2},
             {"Shaft Encoder1", 5}, {"Board Sync1", 7}, {"Board Sync2", 8}, {"Software Trigger", 9},
             {"Camera Sync Trigger", 10, kCamSync}}),
        ROW("Integration Trigger Method", VRN_INTEGRATION_METHOD, kParamEnumButton,
            {{"Method1", 0}, {"Method2", 1}, {"Method3", 2}, {"Method4", 3}, {"Method5", 4}}),
        ROW("Integration Signal1 Polarity", VRN_INTEGRATION_POLARITY1, kParamEnum, kHighLow),
        ROW("Integration Signal2 Polarity", VRN_INTEGRATION_POLARITY2, kParamEnum, kHighLow),
        ROW("Integration Delay1(us)", VRN_INTEGRATION_PARAM1, kParamInteger, {}, 0, kMaxInt, kUs),
        ROW("Integration Delay1(ns)", VRN_INTEGRATION_PARAM1, kParamInteger, {}, 0, kMaxInt, kNs, kNever, 8),
        ROW("Integration Delay2(us)", VRN_INTEGRATION_PARAM3, kParamInteger, {}, 0, kMaxInt, kUs),
        ROW("Integration Delay2(ns)", VRN_INTEGRATION_PARAM3, kParamInteger, {}, 0, kMaxInt, kNs, kNever, 8),
        ROW("Integration Width1(us)", VRN_INTEGRATION_PARAM2, kParamInteger, {}, 3, kMaxInt, kUs),
        ROW("Integration Width1(ns)", VRN_INTEGRATION_PARAM2, kParamInteger, {}, 720, kMaxInt, kNsNotF7, kNever, 8),
        ROW("Integration Width1(ns)", VRN_INTEGRATION_PARAM2, kParamInteger, {}, 1440, kMaxInt, kNsF7, kNever, 8),
        ROW("Integration Width2(us)", VRN_INTEGRATION_PARAM4, kParamInteger, {}, 3, kMaxInt, kUs),
        ROW("Integration Width2(ns)", VRN_INTEGRATION_PARAM4, kParamInteger, {}, 720, kMaxInt, kNsNotF7, kNever, 8),
        ROW("Integration Width2(ns)", VRN_INTEGRATION_PARAM4, kParamInteger, {}, 1440, kMaxInt, kNsF7, kNever, 8),
        ROW("Frame Burst Count", VRN_CXP_FRAME_BURST_COUNT, kParamInteger, {}),
        ROW("Frame Burst Period(us)", VRN_CXP_FRAME_BURST_PERIOD, kParamInteger, {}, 0, kUsMax, kUs),
        ROW("Frame Burst Period(ns)", VRN_CXP_FRAME_BURST_PERIOD, kParamInteger, {}, 0, kNsMax, kNs, kNever, 8)}},
      {"Strobe Method",
       {ROW("Strobe Trigger Source", VRN_STROBE_TRIGGER_SOURCE, kParamEnum,
            {{"Internal Trigger", 0}, {"General Input1", 1}, {"General Input2", 2}, {"Shaft Encoder1", 5},
             {"Board Sync1", 7}, {"Board Sync2", 8}, {"Frame Transfer Start", 11, kFrameStrobe},
             {"Frame Transfer End", 9, kFrameStrobe}, {"Frame Grab Start", 12, kFrameStrobe},
             {"Frame Grab End", 13, kFrameStrobe}}),
        ROW("Strobe Trigger Method", VRN_STROBE_METHOD, kParamEnumButton, {{"Method1"}}),
        ROW("Strobe Signal Polarity", VRN_STROBE_POLARITY, kParamEnum, kHighLow),
        ROW("Strobe Delay(us)", VRN_STROBE_PARAM1, kParamInteger, {}, 0, kUsMax, kUs),
        ROW("Strobe Delay(ns)", VRN_STROBE_PARAM1, kParamInteger, {}, 0, kNsMax, kNs, kNever, 8),
        ROW("Strobe Width(us)", VRN_STROBE_PARAM2, kParamInteger, {}, 0, kUsMax, kUs),
        ROW("Strobe Width(ns)", VRN_STROBE_PARAM2, kParamInteger, {}, 0, kNsMax, kNs, kNever, 8)}},
      {"Software Trigger",
       {ROW("Software Trigger Polarity", VRN_SFOTWARE_TRIGGER_POLARITY, kParamEnum, kHighLow),
        ROW("Software Trigger Delay(us)", VRN_SOFTWARE_TRIGGER_DELAY, kParamInteger, {}, 0, kMaxInt, kUs),
        ROW("Software Trigger Delay(ns)", VRN_SOFTWARE_TRIGGER_DELAY, kParamInteger, {}, 0, kMaxInt, kNs, kNever, 8),
        ROW("Software Trigger Width(us)", VRN_SOFTWARE_TRIGGER_WIDTH, kParamInteger, {}, 0, kMaxInt, kUs),
        ROW("Software Trigger Width(ns)", VRN_SOFTWARE_TRIGGER_WIDTH, kParamInteger, {}, 0, kMaxInt, kNs, kNever,
            8)}},
      {"Advanced Control",
       {ROW("General Output1 Source Channel", VRN_CXP_GENERAL_OUTPUT1_SOURCE_CHANNEL, kParamEnum,
            Channels(kFourChannels, kEightChannels)),
        ROW("General Output1 Source", VRN_GENERAL_OUTPUT1_SOURCE, kParamEnum, kOutputSources),
        ROW("General Output1 Polarity", VRN_GENERAL_OUTPUT1_POLARITY, kParamEnum, kSameOpposite),
        ROW("General Output1 Threshold", VRN_CXP_GENERAL_OUTPUT1_THRESHOLD, kParamEnum, {{"3V3"}}),
        ROW("General Output2 Source Channel", VRN_CXP_GENERAL_OUTPUT2_SOURCE_CHANNEL, kParamEnum,
            Channels(kFourChannels, kEightChannels)),
        ROW("General Output2 Source", VRN_GENERAL_OUTPUT2_SOURCE, kParamEnum, kOutputSources),
        ROW("General Output2 Polarity", VRN_GENERAL_OUTPUT2_POLARITY, kParamEnum, kSameOpposite),
        ROW("General Output2 Threshold", VRN_CXP_GENERAL_OUTPUT2_THRESHOLD, kParamEnum, {{"3V3"}}),
        ROW("Board Synchronization1 Source", VRN_BOARD_SYNC_OUTPUT1_SOURCE, kParamEnum, SyncSources("Board Sync2")),
        ROW("Board Synchronization1 Polarity", VRN_CXP_BOARD_SYNC1_POLARITY, kParamEnum, kSameOpposite),
        ROW("Board Synchronization1 Debounce(ns)", VRN_BOARD_SYNC1_DEBOUNCE, kParamInteger, {}, 0, 524280, kDebounce,
            kNever, 8),
        ROW("Board Synchronization2 Source", VRN_BOARD_SYNC_OUTPUT2_SOURCE, kParamEnum, SyncSources("Board Sync1")),
        ROW("Board Synchronization2 Polarity", VRN_CXP_BOARD_SYNC2_POLARITY, kParamEnum, kSameOpposite),
        ROW("Board Synchronization2 Debounce(ns)", VRN_BOARD_SYNC2_DEBOUNCE, kParamInteger, {}, 0, 524280, kDebounce,
            kNever, 8),
        ROW("Camera Sync Trigger Source", VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE, kParamEnum,
            {{"Internal Trigger", 0}, {"General Input1", 1}, {"General Input2", 2}, {"Shaft Encoder", 3},
             {"Software Trigger", 4}, {"Board Sync1", 5}, {"Board Sync2", 6}},
            0, kMaxInt, kCamSync),
        ROW("Camera Sync Trigger Source Channel", VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE_CHANNEL, kParamEnum,
            {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}}, 0, kMaxInt, kCamSync)}},
      {"Power Status",
       {ROW("Temperature", VRN_CXP_TEMPERATURE, kParamInteger, {}, kMinInt, kMaxInt, kAlways, kAlways, 1, kRB),
        ROW("Channel", VRN_CXP_PoCXP_CHANNEL, kParamEnum, Channels(kAlways, kF7), 0, kMaxInt, kNotSfp),
        ROW("Power Status", VRN_CXP_POWER_STATUS, kParamEnum,
            {{"Off"}, {"Detecting"}, {"On"}, {"Over Current"}, {"Invalid"}}, 0, kMaxInt, kNotSfp, kAlways, 1, kRB),
        ROW("Voltage Supply Status", VRN_CXP_VOLTAGE_SUPPLY_STATUS, kParamEnum, {{"Off"}, {"On"}}, 0, kMaxInt,
            kNotSfp, kAlways, 1, kRB),
        ROW("Sense Current", VRN_CXP_SENSE_CURRENT, kParamInteger, {}, kMinInt, kMaxInt, kNotSfp, kAlways, 1, kRB),
        ROW("Bus Voltage", VRN_CXP_BUS_VOLTAGE, kParamInteger, {}, kMinInt, kMaxInt, kNotSfp, kAlways, 1, kRB),
        ROW("Locked Voltage", VRN_CXP_PoCXP_LOCKED_VOLTAGE, kParamInteger, {}, kMinInt, kMaxInt, kNotSfp, kAlways, 1,
            kRB),
        ROW("Power Switch", VRN_CXP_POWER_SWITCH, kParamEnum, {{"Off"}, {"On"}}, 0, kMaxInt, kNotSfp),
        ROW("Reset Ocp", VRN_CXP_RESET_OCP, kParamCommand, {}, 0, kMaxInt, kNotSfp)}},
  };
  return table;
}
#undef ROW

// Signal 2 polarity, delay 1, width 1, delay 2, width 2, burst count, burst period, by method.
constexpr uint8_t kMethodAccess[5][7] = {{0, 1, 1, 0, 0, 0, 0},
                                         {0, 1, 1, 1, 1, 0, 0},
                                         {1, 1, 1, 1, 1, 0, 0},
                                         {0, 0, 0, 0, 0, 0, 0},
                                         {0, 1, 1, 0, 0, 1, 1}};

}  // namespace

using C = ZunFrameGrabberCxp;

// Ties a parameter to the rules that run after it is written. The order inside an entry counts: a
// new data format may first reset the thumbnail factor, and updateJpegAccess comes last because it
// ends by aligning the image size to the factor and JPEG access then in force. Delay and burst
// period point at each other's limiter, so each write moves the bound of the other.
const std::vector<C::RuleEntry>& C::Rules() {
  static const std::vector<RuleEntry> rules = {
      {VRN_DATA_FORMAT, {&C::updateDataFormatDependents, &C::updateJpegAccess}},
      {VRN_SCAN_TYPE, {&C::updateWorkingModeRule}},
      {VRN_IMAGE_TYPE, {&C::updateImageTypeDependents, &C::updateJpegAccess}},
      {VRN_BOARD_TRIGGER_MODE, {&C::updateTriggerSourceAccess}},
      {VRN_BOARD_TRIGGER_SOURCE, {&C::updateTriggerDelayAccess, &C::updateBoardSyncAccess}},
      {VRN_INTEGRATION_TRIGGER_SOURCE, {&C::updateIntegrationMethod, &C::updateBoardSyncAccess}},
      {VRN_INTEGRATION_METHOD, {&C::updateIntegrationMethod}},
      {VRN_INTEGRATION_PARAM1, {&C::limitBurstPeriod}},
      {VRN_STROBE_METHOD, {&C::updateStrobeSourceAccess}},
      {VRN_STROBE_TRIGGER_SOURCE, {&C::updateBoardSyncAccess}},
      {VRN_CXP_TRIGGER_OUTPUT_SELECTOR, {&C::updateBoardSyncAccess}},
      {VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE, {&C::updateBoardSyncAccess}},
      {VRN_GENERAL_INPUT1_TRIGGER_MODE, {&C::updateInput1PolarityItems}},
      {VRN_GENERAL_INPUT2_TRIGGER_MODE, {&C::updateInput2PolarityItems}},
      {VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, {&C::updateEncoderChannelRule}},
      {VRN_THUMBNAIL_SIZE_FACTOR, {&C::alignImageSize}},
      {VRN_CXP_PoCXP_CHANNEL, {&C::refreshPowerSwitch}},
      {VRN_CXP_FRAME_BURST_PERIOD, {&C::limitIntegrationDelay}},
      {VRN_CXP_TRIG_EDGE_MODE, {&C::updateTriggerFrequencyLimit}},
  };
  return rules;
}

// Runs the rules in list order, so a later rule sees the values and access an earlier one left
// behind.
void C::runRules(const std::vector<Rule>& rules, bool initial) {
  for (Rule r : rules) (this->*r)(initial);
}

// Opens the board, classifies it and builds its records. The first argument is not used; without
// an info block the zeroed one is passed, so the index is 0. The class, channel and thumbnail
// facts must be set before buildParameterTable, whose conditions read them.
bool C::open(int, const VORN_OPEN_INFO* info) {
  // Gives up any board this object already has open before handle_ is overwritten.
  close();
  VORN_OPEN_INFO block{};
  if (info) block = *info;
  // The board index that reaches the library is the block's first word.
  handle_ = BoardLibrary::OpenCXP(2, block.words[0], block);
  if (!isOpen()) return false;
  int w = 0;
  // A failed read counts as a zero word, which leads to class 0, no two-channel outputs and no
  // thumbnail support rather than to a failed open.
  if (BoardLibrary::GetInfo(handle(), kBoardTypeInfo, &w) != 1) w = 0;
  // The cast comes before the shift because words from 0x80000000 up are negative as int; a signed
  // shift would carry the sign down and none of the comparisons below would match.
  const unsigned t = static_cast<uint32_t>(w) >> 24;
  // Example: the word 0xC0020000 gives t = 0xC0, hence class 2 with two-channel outputs, and
  // thumbnail support 2, the level that brings the JPEG rows.
  boardClass = (t == 0x80 || t == 0x81 || t == 0x82) ? 1 : (t == 0xC0 || t == 0xC1 || t == 0xC2) ? 2 : 0;
  twoChannelOutputs = t == 0x82 || t == 0xC0;
  thumbnailSupport = (w >> 16) & 3;
  buildParameterTable();
  return true;
}

// Derives the capability flags from the version word and the firmware type. The word is split into
// three bytes, so 0x10508 becomes 1, 5, 8. boardClass and thumbnailSupport must already be set.
// Some tests use the separate bytes and others compare the whole word, so the two forms are not
// interchangeable.
void C::deriveCapabilities(int v, int ft) {
  const int v2 = (v >> 16) & 0xFF, v1 = (v >> 8) & 0xFF, v0 = v & 0xFF;
  const bool family15 = v2 == 1 || v2 == 5;
  // Holds in families 1 and 5 from 5.8 on: 0x10507 fails, while 0x10508 and 0x10600 pass.
  const bool from58 = family15 && (v1 > 5 || (v1 == 5 && v0 >= 8));
  firmwareType7 = ft == 7;
  firmwareType2 = ft == 2;
  // Cleared first because the code below only ever sets these four to true; without this, flags
  // from an earlier build would survive when the object opens another board.
  frameStrobeSources = cameraSyncTrigger = boardSyncDebounce = frameActiveMode = false;
  if ((boardClass == 1 && ft >= 1 && ft <= 3) || (boardClass == 2 && ft == 2)) {
    frameStrobeSources = cameraSyncTrigger = frameActiveMode = true;
    // Firmware type 1 on class 1 gets the other three features but not the debounce.
    boardSyncDebounce = !(boardClass == 1 && ft == 1);
  }
  // Classes 1 and 2 and firmware types 2 and 7 have the level mode at any version; other class 0
  // boards need family 1 or 5 from 4.8 on. Every path that sets frameActiveMode also satisfies
  // this test, so "Frame Active" is never listed without "Trigger Level" in front of it.
  // updateTriggerDelayAccess depends on that when it compares with position 2.
  triggerLevelMode = boardClass == 1 || boardClass == 2 || firmwareType7 || firmwareType2 ||
                     (boardClass == 0 && family15 && (v1 > 4 || (v1 == 4 && v0 >= 8)));
  wideDivisionFactor = false;
  nsTiming = false;
  switch (boardClass) {
    case 1:
      // Type 0 needs at least 3.5 in the lower two bytes, type 2 needs a middle byte of 4 or more,
      // and type 3 qualifies at any version. The family byte plays no part.
      wideDivisionFactor = (ft == 0 && (v1 > 3 || (v1 == 3 && v0 >= 5))) || (ft == 2 && v1 > 3) || ft == 3;
      frameStrobeSources = true;
      // For types other than 2 and 3 nanosecond timing starts at 0x30206 but leaves out the whole
      // range 0x40000 to 0x4FFFF; 0x50000 has it again.
      nsTiming = (v >= 0x30206 && !(v >= 0x40000 && v <= 0x4FFFF)) || ft == 3 || ft == 2;
      break;
    case 0:
      if (from58) cameraSyncTrigger = wideDivisionFactor = boardSyncDebounce = frameActiveMode = frameStrobeSources = true;
      nsTiming = (v >= 0x10005 && firmwareType7) || ft == 2;
      // A second way for type 7 to reach the same five flags, by whole-word comparison, so 0x10200
      // is enough here although it fails the 5.8 test above.
      if (ft == 7 && v >= 0x10200)
        cameraSyncTrigger = wideDivisionFactor = boardSyncDebounce = frameActiveMode = frameStrobeSources = true;
      break;
    case 2:
      wideDivisionFactor = ft == 2;
      nsTiming = true;
      // Only raises the flag, so firmware type 2, which received it further up, keeps it below
      // these versions too.
      if (v >= (thumbnailSupport == 2 ? 0x10203 : 0x10007)) boardSyncDebounce = true;
      break;
  }
}

// Creates the records for the open board and brings them into a consistent state. The lambda holds
// answers a row's or item's condition from the flags, and the callback steps in after particular
// records.
void C::buildParameterTable() {
  if (!isOpen()) return;
  auto holds = [this](int c) {
    switch (c) {
      case kSfp: return boardClass == 2;
      case kNotSfp: return boardClass != 2;
      case kThumb: return thumbnailSupport == 1 || thumbnailSupport == 2;
      case kT1: return thumbnailSupport == 1;
      case kT2: return thumbnailSupport == 2;
      case kLevel: return triggerLevelMode;
      case kFrameActive: return frameActiveMode;
      case kWide: return wideDivisionFactor;
      case kNarrow: return !wideDivisionFactor;
      case kFrameStrobe: return frameStrobeSources;
      case kCamSync: return cameraSyncTrigger;
      case kDebounce: return boardSyncDebounce;
      case kF7: return firmwareType7;
      case kFourChannels: return !twoChannelOutputs;
      case kEightChannels: return !twoChannelOutputs && firmwareType7;
      case kNs: return nsTiming;
      case kUs: return !nsTiming;
      case kNsF7: return nsTiming && firmwareType7;
      case kNsNotF7: return nsTiming && !firmwareType7;
      case kDifferential: return boardClass == 0 && !firmwareType7 && !firmwareType2;
      // Consecutive enum values make the subtraction yield the class number 0, 1 or 2.
      case kClass0: case kClass1: case kClass2: return boardClass == c - kClass0;
      default: return false;
    }
  };
  buildTable(Table(), holds, [&](ZunBoardParam* p) {
    switch (static_cast<uint32_t>(p->id())) {
      case VRN_CXP_FIRMWARE_TYPE: {
        // The facts decide every later row, so they follow the first two
        // reads; a failed read counts as 0.
        int version = 0, firmwareType = 0;
        if (BoardLibrary::GetInfo(handle(), VRN_FPGA_VERSION, &version) != 1) version = 0;
        if (BoardLibrary::GetInfo(handle(), VRN_CXP_FIRMWARE_TYPE, &firmwareType) != 1) firmwareType = 0;
        deriveCapabilities(version, firmwareType);
        break;
      }
      case VRN_CXP_POWER_STATUS:
        // Folds larger status codes onto the last item, so a reported 9 appears as "Invalid"
        // instead of pointing past the five-entry list.
        if (p->value > 4) p->value = 4;
        break;
      default: break;
    }
  });
  // Comes ahead of settle, here and in loadConfiguration, because the trigger rules in settle read
  // the working mode.
  updateWorkingModeAccess(true);
  settle(false);
}

// Brings all records into line after the table is built or a configuration is loaded. The image
// type comes first because it may correct the type value that updateJpegAccess reads next, and the
// trigger source comes before the delays because their access follows from its own. The flag true
// tells the rules to start from what the board holds instead of treating the call as a user's
// choice.
void C::settle(bool withPowerSwitch) {
  updateImageTypeDependents(true);
  updateJpegAccess(true);
  updateTriggerSourceAccess(true);
  updateDataFormatDependents(true);
  updateTriggerDelayAccess(true);
  updateInput1PolarityItems(true);
  updateInput2PolarityItems(true);
  updateEncoderChannelItems();
  updateIntegrationMethod(true);
  updateIntegrationMethod(true);
  limitBurstPeriod(true);
  limitIntegrationDelay(true);
  updateStrobeSourceAccess(true);
  // Only a configuration load asks for this additional read of the switch.
  if (withPowerSwitch) refreshPowerSwitch(true);
  updateTriggerFrequencyLimit(true);
  updateBoardSyncAccess(true);
}

// Writes the value and hands over the rules to run for the record's id; ids without an entry have
// none. Rules call this function again for the trigger source, thumbnail factor, packed transfer
// and tap number. None of those writes leads back to the rule that made it, so the nesting ends,
// and a new entry must keep it that way.
bool C::applyParam(ZunBoardParam* record, int value) {
  return writeThenRun(record, value, [&] {
    for (const RuleEntry& e : Rules())
      if (static_cast<int>(e.id) == record->id()) runRules(e.rules, false);
  });
}

// In Free Run, position 0 of the working mode, the source and frame count are locked and the
// source goes back to its first item. For list parameters value is the position in the list;
// rawValue() gives the item's own number.
void C::updateTriggerSourceAccess(bool) {
  ZunBoardParam *mode = P(VRN_BOARD_TRIGGER_MODE), *source = P(VRN_BOARD_TRIGGER_SOURCE),
                *count = P(VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT);
  if (!mode || !source || !count) return;
  if (mode->value == 0) {
    source->access = count->access = 0;
    // The test avoids a needless write. Going through applyParam also runs the source's rules, so
    // the board sync outputs are reconsidered for the new source.
    if (source->value != 0) applyParam(source, 0);
  } else {
    source->access = count->access = 1;
  }
  report(source);
  report(count);
  // Has to follow the access changes, since the delay rule asks whether the source is writable.
  updateTriggerDelayAccess(false);
}

// Opens just the delay of the general input that serves as trigger source. With "Trigger Pulse"
// and source position 1, "General Input2", delay 2 is writable and delay 1 locked; with a source
// beyond position 1 both are locked.
void C::updateTriggerDelayAccess(bool) {
  ZunBoardParam *mode = P(VRN_BOARD_TRIGGER_MODE), *source = P(VRN_BOARD_TRIGGER_SOURCE),
                *d1 = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY), *d2 = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY);
  if (!mode || !source || !d1 || !d2) return;
  // Position 2 is "Trigger Level", where neither delay can be set. Free Run is covered by the
  // first half, because it locks the source.
  const bool writable = source->accessMode() && mode->value != 2;
  d1->access = writable && source->value == 0 ? 1 : 0;
  d2->access = writable && source->value == 1 ? 1 : 0;
  report(d1);
  report(d2);
}

// Limits the thumbnail factor and packed transfer to the data formats that allow them. The
// thumbnail record exists only on boards with thumbnail support, so its absence must not stop the
// packed transfer part.
void C::updateDataFormatDependents(bool) {
  ZunBoardParam *format = P(VRN_DATA_FORMAT), *packed = P(VRN_CXP_DATA_PACKED_TRANSFER),
                *thumb = P(VRN_THUMBNAIL_SIZE_FACTOR);
  if (!format || !packed) return;
  if (thumb) {
    thumb->access = format->value == 0 ? 1 : 0;
    // Resets the factor to its first item, "0", by a regular write, so alignImageSize runs and the
    // width and height steps no longer follow the old factor.
    if (format->value != 0 && thumb->value != 0) applyParam(thumb, 0);
  }
  if (format->value == 4) {
    packed->access = 0;
    if (packed->value != 0) applyParam(packed, 0);
  } else {
    packed->access = 1;
  }
  report(thumb);
  report(packed);
}

void C::updateJpegAccess(bool) {
  ZunBoardParam *jpeg = P(VRN_JPEG_COMPRESS_ENABLE), *quality = P(VRN_JPEG_COMPRESS_QUALITY),
                *type = P(VRN_IMAGE_TYPE), *format = P(VRN_DATA_FORMAT);
  if (!jpeg || !quality || !type || !format) return;
  // JPEG needs image type position 2 or 4 together with data format position 0; the quality
  // setting shares the access of the switch.
  jpeg->access = quality->access = (type->value == 2 || type->value == 4) && format->value == 0 ? 1 : 0;
  report(jpeg);
  report(quality);
  // Must come after the access change, because the alignment uses the JPEG record's access to
  // choose its steps.
  alignImageSize(false);
}

// Rebuilds the tap and Bayer lists to fit the image type. On an initial pass the board's pattern
// decides between types 0 and 1; after a user's change the type decides the pattern.
void C::updateImageTypeDependents(bool initial) {
  ZunBoardParam *type = P(VRN_IMAGE_TYPE), *taps = P(VRN_TAP_NUMBER), *bayer = P(VRN_BAYER_PATTERN);
  if (!type || !taps || !bayer) return;
  // Taken before the lists are cleared, so the steps below work with the pattern held on entry.
  const int b = bayer->value;
  taps->clearItems();
  bayer->clearItems();
  const int t = type->value;
  // Types outside 0 to 5 skip the block below: an initial pass then writes back the value held on
  // entry, a user's change writes 0.
  int board = initial ? b : 0;
  if (t >= 0 && t <= 5) {
    // The pattern shown: the board's when it reports one, else none; "Bayer" chosen by the user starts at "BGGR".
    const int position = initial ? (t <= 1 ? b : -1) : (t == 1 ? 0 : -1);
    showBayer(bayer, position);
    // The board counts patterns from 1 and uses 0 for none. Held pattern 2 on an initial pass with
    // type 0 gives position 2, board value 3 and type 1; held pattern -1 gives position -1, board
    // value 0 and type 0.
    board = position + 1;
    // Assigned directly, because a write through applyParam would start this same rule again.
    if (initial && t <= 1) type->value = b == -1 ? 0 : 1;
    taps->addItem("1", true, 1);
    applyParam(taps, 0);
  }
  BoardLibrary::SetInfo(handle(), VRN_BAYER_PATTERN, board);
  report(taps);
  report(bayer);
  updateDataFormatDependents(true);
}

// Sets which integration settings are writable for the chosen method and keeps delay 1 within its
// limits. It needs all ten records and does nothing if one is absent.
void C::updateIntegrationMethod(bool) {
  ZunBoardParam *source = P(VRN_INTEGRATION_TRIGGER_SOURCE), *method = P(VRN_INTEGRATION_METHOD),
                *pol1 = P(VRN_INTEGRATION_POLARITY1), *pol2 = P(VRN_INTEGRATION_POLARITY2),
                *d1 = P(VRN_INTEGRATION_PARAM1), *w1 = P(VRN_INTEGRATION_PARAM2), *d2 = P(VRN_INTEGRATION_PARAM3),
                *w2 = P(VRN_INTEGRATION_PARAM4), *count = P(VRN_CXP_FRAME_BURST_COUNT),
                *period = P(VRN_CXP_FRAME_BURST_PERIOD);
  if (!source || !method || !pol1 || !pol2 || !d1 || !w1 || !d2 || !w2 || !count || !period) return;
  if (method->value >= 0 && method->value < 5) {
    // The order must match the columns of kMethodAccess. "Method5", position 4, selects {0, 1, 1,
    // 0, 0, 1, 1}, whose ones fall on delay 1, width 1, burst count and burst period.
    ZunBoardParam* const seven[] = {pol2, d1, w1, d2, w2, count, period};
    setMethodAccess(method->value, pol1, seven, kMethodAccess);
  }
  if (method->value == 4) {
    // The period is adjusted first so that the delay wins. Delay 500 with period 200 becomes
    // period 501 and the delay stays; in the opposite order the delay would be cut to 199.
    limitBurstPeriod(false);
    limitIntegrationDelay(false);
  } else {
    // Lifts the bound that "Method5" may have left on the delay, which would otherwise still apply
    // after a change of method.
    d1->min = 0;
    d1->max = kMaxInt;
  }
  for (ZunBoardParam* p : {pol1, pol2, d1, d2, w1, w2, count, period}) report(p);
}

// Keeps the burst period longer than delay 1. It applies to "Method5" on boards with microsecond
// timing; otherwise the bounds are left as they are.
void C::limitBurstPeriod(bool) {
  ZunBoardParam *method = P(VRN_INTEGRATION_METHOD), *d1 = P(VRN_INTEGRATION_PARAM1),
                *period = P(VRN_CXP_FRAME_BURST_PERIOD);
  if (!method || !d1 || !period || method->value != 4 || nsTiming) return;
  period->min = d1->value + 1;
  period->max = kMaxInt;
  // A period that has become too short is raised and sent straight to the board. This bypasses
  // applyParam, so the period's own rule does not run in return.
  if (period->value < period->min) {
    period->value = period->min;
    BoardLibrary::SetInfo(handle(), VRN_CXP_FRAME_BURST_PERIOD, period->min);
  }
  report(period);
}

// The counterpart of limitBurstPeriod: delay 1 must stay below the burst period. A period of 300
// gives a maximum of 299, and a delay of 400 is cut to 299 and sent to the board directly.
void C::limitIntegrationDelay(bool) {
  ZunBoardParam *method = P(VRN_INTEGRATION_METHOD), *d1 = P(VRN_INTEGRATION_PARAM1),
                *period = P(VRN_CXP_FRAME_BURST_PERIOD);
  if (!method || !d1 || !period || method->value != 4 || nsTiming) return;
  d1->min = 0;
  d1->max = period->value - 1;
  if (d1->value > d1->max) {
    d1->value = d1->max;
    BoardLibrary::SetInfo(handle(), VRN_INTEGRATION_PARAM1, d1->max);
  }
  report(d1);
}

void C::updateStrobeSourceAccess(bool) {
  ZunBoardParam *method = P(VRN_STROBE_METHOD), *source = P(VRN_STROBE_TRIGGER_SOURCE);
  if (!method || !source) return;
  if (method->value == 0) source->access = 1;
  else if (method->value == 1) source->access = 0;
  report(source);
}

void C::updateTriggerFrequencyLimit(bool) {
  ZunBoardParam *edge = P(VRN_CXP_TRIG_EDGE_MODE), *frequency = P(VRN_INTEGRATION_TRIGGER_FREQUENCY);
  if (!edge || !frequency) return;
  // On class 2 "Double Edge", position 0, halves the limit to 1000000, while "Rise Only" allows
  // the full 2000000 of the table row. Other classes keep the 584000 of their own row.
  if (boardClass == 2) frequency->max = edge->value == 0 ? 1000000 : 2000000;
  // Reads the frequency anew so that the record shows what the board holds after the edge mode
  // change.
  readParam(frequency);
  report(frequency);
}

// Rereads the power switch after another channel is selected, so the record does not go on showing
// the previous channel's state. Class 2 boards have neither row, so nothing happens there.
void C::refreshPowerSwitch(bool) {
  ZunBoardParam *channel = P(VRN_CXP_PoCXP_CHANNEL), *power = P(VRN_CXP_POWER_SWITCH);
  if (!channel || !power) return;
  readParam(power);
  report(power);
}

// Works out for each board sync line whether some input uses it as its source and locks or frees
// the matching output accordingly. It runs after a write to any of the five inputs.
void C::updateBoardSyncAccess(bool) {
  ZunBoardParam *trigger = P(VRN_BOARD_TRIGGER_SOURCE), *selector = P(VRN_CXP_TRIGGER_OUTPUT_SELECTOR),
                *integration = P(VRN_INTEGRATION_TRIGGER_SOURCE), *strobe = P(VRN_STROBE_TRIGGER_SOURCE),
                *out1 = P(VRN_BOARD_SYNC_OUTPUT1_SOURCE), *out2 = P(VRN_BOARD_SYNC_OUTPUT2_SOURCE),
                *camera = P(VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE);
  // The camera sync record is left out of this test because only some boards have it; the lambda
  // checks it separately.
  if (!trigger || !selector || !integration || !strobe || !out1 || !out2) return;
  // The "Board Sync1" positions of the five inputs; "Board Sync2" is one further in each.
  auto used = [&](int n) {
    // These are list positions, not item codes: "Board Sync1" as trigger source has code 3 but
    // position 2. In the integration and strobe lists the conditional items stand behind the sync
    // entries, so the positions hold on every board.
    return trigger->value == 2 + n || selector->value == 3 + n || integration->value == 4 + n ||
           strobe->value == 4 + n || (camera && camera->value == 5 + n);
  };
  lockSyncOutput(out1, used(0));
  lockSyncOutput(out2, used(1));
  report(out1);
  report(out2);
}

// Chooses the alignment of width and height from the thumbnail factor and from whether JPEG is
// available, which is judged by the record's access and not by its on/off value.
void C::alignImageSize(bool) {
  ZunBoardParam *thumb = P(VRN_THUMBNAIL_SIZE_FACTOR), *jpeg = P(VRN_JPEG_COMPRESS_ENABLE),
                *w = P(VRN_IMAGE_WIDTH), *h = P(VRN_IMAGE_HEIGHT);
  // Uses the item's own number because the "4" entry exists on some boards only, which shifts the
  // positions of those after it.
  const int f = thumb ? thumb->rawValue() : 0;
  const bool j = jpeg && jpeg->accessMode();
  if (w) {
    // With JPEG available, factors below 16 are ignored in favour of the fixed values.
    const bool byFactor = j ? f >= 16 : f > 0;
    // Never goes below 16 and 8, the minimum and step of the width row. Factor 32 gives 32 and 32,
    // whereas factors 4 and 8 both end at 16 and 8.
    alignRecord(w, std::max(byFactor ? f : 16, 16), std::max(byFactor ? f : 8, 8));
    report(w);
  }
  if (h) {
    // Height follows the factor itself without a lower limit, so factor 4 gives 4 and 4 without
    // JPEG. With JPEG, factor 8 falls to 16 and 8; without either, each height is allowed.
    if (j ? f >= 16 : f > 0)
      alignRecord(h, f, f);
    else if (j)
      alignRecord(h, 16, 8);
    else
      alignRecord(h, 1, 1);
    report(h);
  }
}

// Starts grabbing and locks the thumbnail factor until stopGrab. If the library refuses, the
// access stays as it was.
bool C::startGrab(int frameCount) {
  if (BoardLibrary::StartGrab(handle(), frameCount) != 1) return false;
  if (ZunBoardParam* thumb = P(VRN_THUMBNAIL_SIZE_FACTOR)) {
    thumb->access = 0;
    report(thumb);
  }
  return true;
}

// Stops the grab if asked to; with stop false only the access is worked out again. If the library
// fails to stop, the thumbnail factor remains locked.
bool C::stopGrab(bool stop) {
  if (stop && BoardLibrary::StopGrab(handle()) != 1) return false;
  // Works out the access from the data format instead of simply unlocking, so the factor is
  // writable again only with format position 0.
  updateDataFormatDependents(true);
  return true;
}

// Loads the file and passes on the same closing steps as after a table build, because loaded
// values can change what the rules allow; here the power switch is reread as well.
bool C::loadConfiguration(const char* path) {
  return loadBoardConfiguration(path, [this] {
    updateWorkingModeAccess(true);
    settle(true);
  });
}

bool C::saveConfiguration(const char* path) { return saveBoardConfiguration(path); }
