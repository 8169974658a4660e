/*
 * Models a Camera Link board: a static table describes its parameters, and a set of update methods
 * keeps the dependent ones consistent. open() reads the version word first, because the
 * extended-sync flag and firmware code taken from it decide which rows and items exist; then the
 * table is built and the rules run once in a fixed order. Later changes pass through applyParam(),
 * which writes the value and runs the rules for that parameter. Those rules may call applyParam()
 * for other records, so one change can run through tap number, arrangement and image width. Lists
 * are rebuilt before a position in them is read or written.
 */
#include "ZunFrameGrabberCml.h"

#include <algorithm>

namespace {

using namespace boardtable;

// Which boards have a row or an item, and which rows are read-only.
enum Cond { kExtended = 1, kJpeg, kOn34 };

#define ROW BOARD_ROW

// These items have no values, so the position itself goes to the board. updateBoardSyncOutputs()
// relies on positions 8 and 9 being the two board sync lines.
const std::vector<Item> kCcItems = {{"No Use"}, {"Integration Signal1"}, {"Integration Signal2"}, {"All Low"},
                                    {"All High"}, {"Software Trigger"}, {"General Input1"}, {"General Input2"},
                                    {"Board Sync1"}, {"Board Sync2"}, {"Strobe"}};
// The CC1 list ends after "Software Trigger" on boards without the extended sync. Only items at
// the end drop out, so the remaining positions mean the same as in the lists of CC2 to CC4.
std::vector<Item> Cc1Items() {
  std::vector<Item> items = kCcItems;
  for (size_t i = 6; i < items.size(); ++i) items[i].cond = kExtended;
  return items;
}

// Built once, on the first call, and shared by the models of this class. It holds no state of a
// board: the differences between boards lie in the conditions, which buildTable() tests anew for
// each model.
const std::vector<Category>& Table() {
  static const std::vector<Category> table = {
      {"General",
       {ROW("Version", VRN_FPGA_VERSION, kParamText, {}, 0, kMaxInt, kAlways, kAlways),
        ROW("Serial Number", VRN_FPGA_SERIAL_NUMBER, kParamText, {}, 0, kMaxInt, kAlways, kAlways),
        ROW("Scan Type", VRN_SCAN_TYPE, kParamEnum, kScanTypes),
        ROW("Data Format", VRN_DATA_FORMAT, kParamEnum,
            kDataFormats),
        ROW("Image Type", VRN_IMAGE_TYPE, kParamEnum,
            kImageTypes),
        ROW("Bayer Pattern", VRN_BAYER_PATTERN, kParamEnum, kBayerPatterns),
        ROW("Image Width", VRN_IMAGE_WIDTH, kParamInteger, {}, 10),
        ROW("Image Height", VRN_IMAGE_HEIGHT, kParamInteger, {}, 1),
        ROW("RGBD Extended Mode", VRN_RGBD_EXTENDED_MODE, kParamBool, {}),
        ROW("JPEG Compress", VRN_JPEG_COMPRESS_ENABLE, kParamBool, {}, 0, kMaxInt, kJpeg),
        ROW("JPEG Compress Quality", VRN_JPEG_COMPRESS_QUALITY, kParamInteger, {}, 0, kMaxInt, kJpeg),
        ROW("Tap Offset X", VRN_IMAGE_OFFSET_X, kParamInteger, {}),
        ROW("Image Offset X", VRN_IMAGE_ROI_X, kParamInteger, {}),
        ROW("Valid Column", VRN_CL_VALID_COLUMN, kParamEnum, {{"All"}, {"Even"}, {"Odd"}}),
        ROW("Signal Enhance Mode", VRN_CL_SIGNAL_ENHANCE_MODE, kParamEnum, {{"Off", 0}, {"On", 3}}),
        ROW("Working Mode", VRN_BOARD_TRIGGER_MODE, kParamEnum, {{"Free Run"}, {"Hardware Trigger"}}),
        ROW("Trigger Source", VRN_BOARD_TRIGGER_SOURCE, kParamEnum,
            {{"General Input1"}, {"General Input2"}, {"Shaft Encoder1"}, {"Board Sync1"},
             {"Board Sync2", -1, kExtended}}),
        ROW("Delay Mode", VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE, kParamEnum, {{"In Lines"}, {"In us"}}),
        ROW("Hardware Trigger Delay1(us)", VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, kParamInteger, {}),
        ROW("Hardware Trigger Delay2(us)", VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, kParamInteger, {}),
        ROW("Hardware Trigger Delay1 Lines", VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_IN_LINES, kParamInteger, {}),
        ROW("Hardware Trigger Delay2 Lines", VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY_IN_LINES, kParamInteger, {}),
        ROW("Hardware Trigger Frame Count", VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT, kParamInteger, {}, 1),
        ROW("Hardware Trigger Frame Active Mode", VRN_TRIGGER_FRAME_ACTIVE_MODE, kParamEnum, {{"Off"}, {"On"}}),
        ROW("Time Out(ms)", VRN_TIME_OUT, kParamInteger, {}, -1),
        ROW("Line Timeout Factor", VRN_FPGA_EXTERNAL_TRIGGER_TIMEOUT, kParamInteger, {}, -1),
        ROW("Line Timeout Receive Mode", VRN_RCV_MORE_DATA_IN_TRIGGER_MODE, kParamEnum, {{"Off"}, {"On"}}),
        ROW("Line Valid Filter", VRN_LVAL_FILTER, kParamBool, {}),
        ROW("Frame Valid", VRN_CHECK_FRAME_VALID_SIGNAL, kParamBool, {}),
        ROW("Long Cable Working Mode", VRN_CL_LONG_CABLE_WORKING_MODE, kParamBool, {}),
        ROW("Multiple Light Count", VRN_MULTIPLE_LIGHT_COUNT, kParamInteger, {}, 1, 4),
        ROW("Pcie Kernal Block Size", VRN_PCIE_KERNAL_BLOCK_SIZE, kParamInteger, {}, 0, 32)}},
      {"Tap Pattern",
       {ROW("Tap Number", VRN_TAP_NUMBER, kParamEnum, {}),
        ROW("Tap Arrangement", VRN_TAP_ARRANGEMENT, kParamEnumButton, {})}},
      {"IO Control",
       {ROW("General Input1 Trigger Mode", VRN_GENERAL_INPUT1_TRIGGER_MODE, kParamEnum,
            kInputTriggerModes),
        ROW("General Input1 Polarity", VRN_GENERAL_INPUT1_POLARITY, kParamEnum, kEdges),
        ROW("General Input1 Min Width(ns)", VRN_GENERAL_INPUT1_MIN_WIDTH, kParamInteger, {}, 50),
        ROW("General Input2 Trigger Mode", VRN_GENERAL_INPUT2_TRIGGER_MODE, kParamEnum,
            kInputTriggerModes),
        ROW("General Input2 Polarity", VRN_GENERAL_INPUT2_POLARITY, kParamEnum, kEdges),
        ROW("General Input2 Min Width(ns)", VRN_GENERAL_INPUT2_MIN_WIDTH, kParamInteger, {}, 50),
        ROW("Shaft Encoder Multiply Factor", VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, kParamEnum,
            kMultiplyFactors),
        ROW("Shaft Encoder Quad Frequency Source", VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE, kParamEnum,
            {{"Double Channel"}, {"Single Channel"}}),
        ROW("Shaft Encoder Channel", VRN_SHAFT_ENCODER1_CHANNEL, kParamEnum, {{"A"}, {"B"}}),
        ROW("Shaft Encoder Division Factor", VRN_SHAFT_ENCODER1_PULSE_DROP, kParamInteger, {}, 0, 255),
        ROW("Shaft Encoder Min Valid Width(ns)", VRN_SHAFT_ENCODER1_MIN_WIDTH, kParamInteger, {}, 50),
        ROW("Shaft Encoder Valid Direction", VRN_SHAFT_ENCODER1_VALID_DIRECTION, kParamEnum,
            {{"Both"}, {"Forward"}, {"Backward"}}),
        ROW("Shaft Encoder Reverse Compensation", VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION, kParamBool, {}),
        ROW("Shaft Encoder Compensation Limit", VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION_LIMIT, kParamInteger, {}, 1),
        ROW("Shaft Encoder Clock Duty Compensation Type", VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_TYPE, kParamEnum,
            kEdges),
        ROW("Shaft Encoder Clock Duty Compensation Width", VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_WIDTH,
            kParamInteger, {}),
        ROW("Internal Trigger Frequency", VRN_INTEGRATION_TRIGGER_FREQUENCY, kParamInteger, {}, 1, 500000),
        ROW("CC1 Output", VRN_CC1_SOURCE, kParamEnum, Cc1Items()),
        ROW("CC2 Output", VRN_CC2_SOURCE, kParamEnum, kCcItems),
        ROW("CC3 Output", VRN_CC3_SOURCE, kParamEnum, kCcItems),
        ROW("CC4 Output", VRN_CC4_SOURCE, kParamEnum, kCcItems)}},
      {"Integration Method",
       {ROW("Integration Trigger Source", VRN_INTEGRATION_TRIGGER_SOURCE, kParamEnum,
            {{"Internal Trigger", 0}, {"External General Input1", 1}, {"External General Input2", 2},
             {"Shaft Encoder1", 5}, {"Board Sync1", 7}, {"Board Sync2", 8, kExtended}, {"Software Trigger", 9}}),
        ROW("Integration Trigger Method", VRN_INTEGRATION_METHOD, kParamEnumButton,
            {{"Method1"}, {"Method2"}, {"Method3"}, {"Method4"}}),
        ROW("Integration Signal1 Polarity", VRN_INTEGRATION_POLARITY1, kParamEnum, kHighLow),
        ROW("Integration Signal2 Polarity", VRN_INTEGRATION_POLARITY2, kParamEnum, kHighLow),
        ROW("Integration Delay1(us)", VRN_INTEGRATION_PARAM1, kParamInteger, {}),
        ROW("Integration Delay2(us)", VRN_INTEGRATION_PARAM3, kParamInteger, {}),
        ROW("Integration Width1(us)", VRN_INTEGRATION_PARAM2, kParamInteger, {}),
        ROW("Integration Width2(us)", VRN_INTEGRATION_PARAM4, kParamInteger, {})}},
      {"Strobe Method",
       {ROW("Strobe Trigger Source", VRN_STROBE_TRIGGER_SOURCE, kParamEnum,
            {{"Internal Trigger", 0}, {"General Input1", 1}, {"General Input2", 2}, {"Shaft Encoder1", 5},
             {"Board Sync1", 7}, {"Board Sync2", 8, kExtended}, {"Frame Transfer End", 9}, {"Software Trigger", 10},
             {"Frame Transfer Start", 11}}),
        ROW("Strobe Trigger Method", VRN_STROBE_METHOD, kParamEnumButton, {{"Method1"}, {"Method2"}, {"Method3"}}),
        ROW("Strobe Signal Polarity", VRN_STROBE_POLARITY, kParamEnum, kHighLow),
        ROW("Strobe Delay(us)", VRN_STROBE_PARAM1, kParamInteger, {}, 0, 10737418),
        ROW("Strobe Width(us)", VRN_STROBE_PARAM2, kParamInteger, {})}},
      {"Software Trigger",
       {ROW("Software Trigger Polarity", VRN_SFOTWARE_TRIGGER_POLARITY, kParamEnumButton, kHighLow),
        ROW("Software Trigger Sync Mode", VRN_SOFTWARE_TRIGGER_SYNC_MODE, kParamBool, {}),
        ROW("Software Trigger Delay(us)", VRN_SOFTWARE_TRIGGER_DELAY, kParamInteger, {}),
        ROW("Software Trigger Width(us)", VRN_SOFTWARE_TRIGGER_WIDTH, kParamInteger, {}),
        ROW("Software Trigger Period(us)", VRN_SOFTWARE_TRIGGER_PERIOD, kParamInteger, {}, 2),
        ROW("Software Trigger Count", VRN_SOFTWARE_TRIGGER_COUNT, kParamInteger, {}, 1)}},
      {"Advanced Control",
       {ROW("General Output1 Source", VRN_GENERAL_OUTPUT1_SOURCE, kParamEnum,
            {{"Internal Trigger"}, {"General Input1"}, {"General Input2"}, {"Shaft Encoder1"},
             {"Integration Signal1"}, {"Integration Signal2"}, {"Strobe Signal1"}, {"Software Trigger"}}),
        ROW("General Output1 Polarity", VRN_GENERAL_OUTPUT1_POLARITY, kParamEnum,
            kSameOpposite),
        ROW("General Output2 Source", VRN_GENERAL_OUTPUT2_SOURCE, kParamEnum,
            {{"Internal Trigger"}, {"General Input1"}, {"General Input2"}, {"Shaft Encoder1"},
             {"Integration Signal1"}, {"Integration Signal2"}, {"Strobe Signal1"}, {"Watch Dog Trigger"}},
            0, kMaxInt, kAlways, kOn34),
        ROW("General Output2 Polarity", VRN_GENERAL_OUTPUT2_POLARITY, kParamEnum,
            kSameOpposite, 0, kMaxInt, kAlways, kOn34),
        ROW("Board Synchronization1 Source", VRN_BOARD_SYNC_OUTPUT1_SOURCE, kParamEnum,
            {{"Not Use"}, {"Internal Trigger"}, {"General Input1"}, {"General Input2"}, {"Shaft Encoder1"},
             {"Integration Signal1"}, {"Integration Signal2"}, {"Strobe Signal1"}, {"Board Sync2"}},
            0, kMaxInt, kExtended),
        ROW("Board Synchronization1 Trigger", VRN_BOARD_SYNC1_TRIGGER_MODE, kParamEnum,
            kInputTriggerModes, 0, kMaxInt, kExtended),
        ROW("Board Synchronization2 Source", VRN_BOARD_SYNC_OUTPUT2_SOURCE, kParamEnum,
            {{"Not Use"}, {"Internal Trigger"}, {"General Input1"}, {"General Input2"}, {"Shaft Encoder1"},
             {"Integration Signal1"}, {"Integration Signal2"}, {"Strobe Signal1"}, {"Board Sync1", -1, kExtended}},
            0, kMaxInt, kAlways, kOn34),
        ROW("Board Synchronization2 Trigger", VRN_BOARD_SYNC2_TRIGGER_MODE, kParamEnum,
            kInputTriggerModes, 0, kMaxInt, kAlways, kOn34)}},
      {"Watch Dog",
       {ROW("Watch Dog Timeout(ms)", VRN_WATCHDOG_TIMEOUT, kParamInteger, {}, 1, 60000),
        ROW("Watch Dog Output Time(ms)", VRN_WATCHDOG_OUTPUT_TIME, kParamInteger, {}, 1, 60000),
        ROW("Watch Dog Start", VRN_WATCHDOG_START, kParamCommand, {}),
        ROW("Watch Dog Stop", VRN_WATCHDOG_STOP, kParamCommand, {}),
        ROW("Watch Dog Reset", VRN_WATCHDOG_RESET, kParamCommand, {})}},
  };
  return table;
}
#undef ROW

// Rounds up to a multiple of step, for values that are not negative: 130 with step 128 gives 256,
// while 128 stays 128.
int ceilTo(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

bool ZunFrameGrabberCml::open(int boardIndex, const VORN_OPEN_INFO*) {
  // Drops the records, callback and handle of a board opened before; without this the new rows
  // would be appended to the old ones.
  close();
  handle_ = BoardLibrary::Open(2, static_cast<unsigned>(boardIndex));
  if (!isOpen()) return false;
  int v = 0;
  // An unreadable version counts as 0, which means no extended sync and firmware code 0, and the
  // board still opens.
  if (BoardLibrary::GetInfo(handle(), VRN_FPGA_VERSION, &v) != 1) v = 0;
  const unsigned b0 = v & 0xFF, b1 = (v >> 8) & 0xFF, b2 = (v >> 16) & 0xFF;
  // The second byte decides, and at 18 the lowest byte must be 255: 18 with 254 is not extended,
  // 18 with 255 is, and so is 19 with whatever lowest byte.
  extendedSync_ = b1 > 18 || (b1 == 18 && b0 == 255);
  firmwareCode_ = static_cast<uint8_t>(b2);
  // The flag and the firmware code must be set by now, because the row conditions ask for both.
  buildParameterTable();
  return true;
}

void ZunFrameGrabberCml::buildParameterTable() {
  if (!isOpen()) return;
  buildTable(Table(), [this](int c) {
    switch (c) {
      case kExtended: return extendedSync_;
      case kJpeg: return firmwareCode_ == 10;
      case kOn34: return firmwareCode_ == 3 || firmwareCode_ == 4;
      default: return false;
    }
  });
  // When this is reached from open(), no callback can be set: close() removed it and the setter
  // needs an open board. Reports therefore go nowhere, and the steps behind hasCallback(), such as
  // correcting the image width on the board, are left out.
  runInitialRules(false);
}

// The order matters. The tap number list comes before the arrangement list, which is chosen by tap
// position, and both come before the width step. The period's access comes before the width limit
// that asks for it, and the RGBD access, which may switch the mode off, comes before the locks
// that follow from it.
void ZunFrameGrabberCml::runInitialRules(bool withHeightStep) {
  updateWorkingModeAccess(true);
  updateTapNumberAndBayer(true);
  updateJpegCompression();
  updateTriggerParameters();
  updateTriggerDelays();
  updateTapArrangementItems(true);
  updateImageWidthStep();
  updatePolarityItems(VRN_GENERAL_INPUT1_TRIGGER_MODE, VRN_GENERAL_INPUT1_POLARITY);
  updatePolarityItems(VRN_GENERAL_INPUT2_TRIGGER_MODE, VRN_GENERAL_INPUT2_POLARITY);
  updateQuadEncoderChannelItems();
  updateReverseCompensationAccess();
  updateIntegrationMethod();
  updateSoftwareTriggerPeriodAccess(true);
  updateSoftwareTriggerWidthLimit();
  updateBoardSyncOutputs();
  updateRgbdAccess();
  updateRgbdLocks();
  // Asked for only after a configuration was loaded; when a board is opened, the height stays as
  // the board holds it.
  if (withHeightStep) updateImageHeightStep();
}

// Enumerations are written even when unchanged. The rules depend on this: after a change of image
// type the tap number is applied again, often at the same position, and that write is what
// rebuilds the arrangement list.
bool ZunFrameGrabberCml::applyParam(ZunBoardParam* record, int value) {
  if (!record) return false;
  const Write w = writeParam(record, value, true, [](ZunFrameGrabber* self, ZunBoardParam* p, int& v, int& raw) {
    // Both the stored and the sent value become the aligned width: 1000 requested for a monochrome
    // image with 3 taps is stored and sent as 999.
    if (p->id() == static_cast<int>(VRN_IMAGE_WIDTH)) v = raw = static_cast<ZunFrameGrabberCml*>(self)->alignImageWidth(v);
  });
  if (w == Write::Refused) return false;
  // An unchanged or merely stored value succeeds without running rules, which also ends chains of
  // rules that set each other's records.
  if (w != Write::Written) return true;
  switch (static_cast<uint32_t>(record->id())) {
    case VRN_SCAN_TYPE: updateWorkingModeAccess(false); break;
    // The tap arrangement is not named here: applying the tap number inside
    // updateTapNumberAndBayer() leads to it through the next case.
    case VRN_IMAGE_TYPE: updateTapNumberAndBayer(false); updateJpegCompression(); break;
    case VRN_TAP_NUMBER: updateTapArrangementItems(false); break;
    case VRN_TAP_ARRANGEMENT: updateImageWidthStep(); break;
    case VRN_BOARD_TRIGGER_MODE: updateTriggerParameters(); break;
    case VRN_BOARD_TRIGGER_SOURCE:
    case VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE: updateTriggerDelays(); break;
    case VRN_INTEGRATION_METHOD: updateIntegrationMethod(); break;
    case VRN_GENERAL_INPUT1_TRIGGER_MODE:
      updatePolarityItems(VRN_GENERAL_INPUT1_TRIGGER_MODE, VRN_GENERAL_INPUT1_POLARITY);
      break;
    case VRN_GENERAL_INPUT2_TRIGGER_MODE:
      updatePolarityItems(VRN_GENERAL_INPUT2_TRIGGER_MODE, VRN_GENERAL_INPUT2_POLARITY);
      break;
    case VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR:
    case VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE: updateQuadEncoderChannelItems(); break;
    case VRN_SOFTWARE_TRIGGER_PERIOD: updateSoftwareTriggerWidthLimit(); break;
    case VRN_SOFTWARE_TRIGGER_SYNC_MODE: updateSoftwareTriggerPeriodAccess(false); break;
    case VRN_SHAFT_ENCODER1_VALID_DIRECTION: updateReverseCompensationAccess(); break;
    case VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION: updateCompensationLimit(); break;
    case VRN_MULTIPLE_LIGHT_COUNT: updateImageHeightStep(); break;
    case VRN_RGBD_EXTENDED_MODE: updateRgbdLocks(); break;
    default: break;
  }
  // Separate switches, because one parameter can need rules from more than one group: the trigger
  // source updates the delays above and the sync outputs here, and the image type appears both
  // above and below.
  switch (static_cast<uint32_t>(record->id())) {
    case VRN_BOARD_TRIGGER_SOURCE: case VRN_CC1_SOURCE: case VRN_CC2_SOURCE: case VRN_CC3_SOURCE:
    case VRN_CC4_SOURCE: case VRN_INTEGRATION_TRIGGER_SOURCE: case VRN_STROBE_TRIGGER_SOURCE:
      updateBoardSyncOutputs();
      break;
    default: break;
  }
  // These three are the inputs of the RGBD condition. The check runs last, after the rules above
  // may have changed the width.
  switch (static_cast<uint32_t>(record->id())) {
    case VRN_IMAGE_WIDTH: case VRN_IMAGE_TYPE: case VRN_DATA_FORMAT: updateRgbdAccess(); break;
    default: break;
  }
  return true;
}

// Returns the width the board can take for the present taps, colour and modes. It writes nothing
// to the board, but it does set minimum and step of the width record, and callers use it for that
// effect too.
int ZunFrameGrabberCml::alignImageWidth(int width) {
  ZunBoardParam *taps = P(VRN_TAP_NUMBER), *arrangement = P(VRN_TAP_ARRANGEMENT), *type = P(VRN_IMAGE_TYPE),
                *w = P(VRN_IMAGE_WIDTH);
  if (!taps || !arrangement || !type || !w) return width;
  const int n = taps->rawValue();
  // Monochrome and Bayer both have the raw value 0, so Bayer does not count as colour here.
  const bool colour = type->rawValue() != 0;
  // Without this return the divisions below would divide by zero.
  if (n == 0) return 1;
  int step = n, aligned;
  // The direction of rounding depends on the taps. A width of 1005 becomes 1000 with 3 colour taps
  // (down to tens), 1010 with 10 taps (up to tens) and 1000 with 8 taps (down to the tap number).
  if (colour && n == 3) {
    step = 10;
    aligned = width / 10 * 10;
  } else if (n == 10) {
    aligned = ceilTo(width, 10);
  } else {
    aligned = width / n * n;
  }
  // Arrangement value 1 is the first entry, "1X2" for two taps. With the other two-tap
  // arrangements this firmware gets multiples of 128, rounded up: 1000 becomes 1024.
  if (firmwareCode_ == 3 && n == 2 && arrangement->rawValue() != 1) {
    step = 128;
    aligned = ceilTo(aligned, 128);
  }
  // Rounds up once more, from the result so far: an RGB width of 1001 with 2 taps is first lowered
  // to 1000 and then raised to 1024.
  if (ZunBoardParam* rgbd = P(VRN_RGBD_EXTENDED_MODE); rgbd && rgbd->value == 1) {
    step = step == 10 ? 320 : step == 3 ? 384 : 128;
    aligned = ceilTo(aligned, step);
  }
  w->min = step;
  w->inc = step;
  return aligned;
}

bool ZunFrameGrabberCml::reapplyImageWidth() {
  ZunBoardParam* w = P(VRN_IMAGE_WIDTH);
  if (!w) return true;
  // Called before the callback test on purpose: minimum and step of the record are brought up to
  // date even when the width itself is left alone.
  const int c = alignImageWidth(w->rawValue());
  if (!hasCallback()) return true;
  bool ok = true;
  // applyParam() aligns the value again, which changes nothing, because an aligned width is
  // already a multiple of its step.
  if (c != w->value) ok = applyParam(w, c);
  report(w);
  return ok;
}

void ZunFrameGrabberCml::updateTriggerParameters() {
  ZunBoardParam *mode = P(VRN_BOARD_TRIGGER_MODE), *source = P(VRN_BOARD_TRIGGER_SOURCE),
                *delay = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE),
                *count = P(VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT), *active = P(VRN_TRIGGER_FRAME_ACTIVE_MODE);
  if (!mode || !source || !delay || !count || !active) return;
  const uint8_t access = mode->value == 0 ? 0 : 1;
  // Access must be set before the writes below: writing the delay mode runs updateTriggerDelays(),
  // which looks at the access of the trigger source.
  for (ZunBoardParam* p : {source, delay, count, active}) p->access = access;
  // Free run fixes the delay mode at "In us" and the frame active mode at "Off". The tests avoid
  // needless writes, since enumerations are otherwise sent even when unchanged.
  if (mode->value == 0) {
    if (delay->value != 1) applyParam(delay, 1);
    if (active->value != 0) applyParam(active, 0);
  }
  for (ZunBoardParam* p : {source, delay, count, active}) report(p);
  // Needed even when nothing was written above, because the source's access may have changed and
  // the delay fields depend on it.
  updateTriggerDelays();
}

void ZunFrameGrabberCml::updateTriggerDelays() {
  ZunBoardParam *source = P(VRN_BOARD_TRIGGER_SOURCE), *mode = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE),
                *d1 = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY), *d2 = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY),
                *l1 = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_IN_LINES),
                *l2 = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY_IN_LINES), *s1 = P(VRN_BOARD_SYNC1_TRIGGER_MODE),
                *s2 = P(VRN_BOARD_SYNC2_TRIGGER_MODE);
  if (!source || !mode || !d1 || !d2 || !l1 || !l2 || !s1 || !s2) return;
  // Everything is closed first, then only what the source uses is opened. A read-only source, as
  // in free run, thus leaves the six records read-only.
  for (ZunBoardParam* p : {d1, d2, l1, l2, s1, s2}) p->access = 0;
  if (source->accessMode()) {
    const bool inLines = mode->value == 0;
    // "General Input2" with the delay in lines opens only "Hardware Trigger Delay2 Lines"; in us
    // it opens "Hardware Trigger Delay2(us)" instead. The two board sync sources open both sync
    // trigger modes, and the shaft encoder opens nothing.
    switch (source->value) {
      case 0: (inLines ? l1 : d1)->access = 1; break;
      case 1: (inLines ? l2 : d2)->access = 1; break;
      case 3: case 4: s1->access = s2->access = 1; break;
      default: break;
    }
  }
  // Overrides the case above: with these firmware codes the second sync trigger mode stays
  // read-only, as its table row creates it.
  if (firmwareCode_ == 3 || firmwareCode_ == 4) s2->access = 0;
  for (ZunBoardParam* p : {d1, d2, l1, l2, s1, s2}) report(p);
}

// With initial set, the records follow what the board reports; otherwise they follow an image type
// just chosen. The board sees monochrome and Bayer as the same type, so the two are told apart
// here by the Bayer pattern.
void ZunFrameGrabberCml::updateTapNumberAndBayer(bool initial) {
  ZunBoardParam *type = P(VRN_IMAGE_TYPE), *taps = P(VRN_TAP_NUMBER), *bayer = P(VRN_BAYER_PATTERN);
  if (!type || !taps || !bayer) return;
  const int p = taps->value;
  const int bayerBefore = bayer->value;
  taps->clearItems();
  bayer->clearItems();
  int board = 0;
  const int t = type->value;
  const int group = TypeGroup(t);
  auto noBayer = [&] {
    bayer->access = 0;
    bayer->value = -1;
  };
  if (group == 0) {
    // The board's type 0 was read as position 0, "Monochrome". A pattern of -1 confirms that;
    // another one means a Bayer image, so the type is moved to position 1.
    if (initial) {
      if (bayer->value == -1) {
        noBayer();
        type->value = 0;
      } else {
        bayer->access = 1;
        bayer->addBayerItems();
        // The board counts the patterns from 1 in list order, so position 2, "GBRG", is sent as 3.
        board = bayer->value + 1;
        type->value = 1;
      }
    } else if (t == 0) {
      noBayer();
    } else {
      // Choosing Bayer by hand starts with the first pattern, "BGGR", position 0 and board value
      // 1.
      bayer->access = 1;
      bayer->addBayerItems();
      bayer->value = 0;
      board = 1;
    }
  } else if (group > 0) {
    noBayer();
  } else if (initial) {
    board = bayerBefore;
  }
  if (group >= 0) {
    for (const auto& [text, v] : kTapNumbers[group]) taps->addItem(text, true, v);
    // The unsigned comparison sends both -1 and positions past the end to 0. Going from 8
    // monochrome taps, position 4, to RGB with its last position 2 therefore selects one tap.
    const unsigned limit = static_cast<unsigned>(kTapNumbers[group].size()) - 1;
    if (initial)
      readParam(taps);  // the board's tap count, placed in the rebuilt list
    else
      applyParam(taps, static_cast<unsigned>(p) <= limit ? p : 0);
  }
  // Sent directly and not through applyParam(), since board and record differ without a pattern:
  // the board gets 0 while the record shows -1.
  BoardLibrary::SetInfo(handle(), VRN_BAYER_PATTERN, board);
  if (hasCallback()) {
    reapplyImageWidth();
    report(taps);
    report(bayer);
  }
}

void ZunFrameGrabberCml::updateTapArrangementItems(bool initial) {
  ZunBoardParam *type = P(VRN_IMAGE_TYPE), *taps = P(VRN_TAP_NUMBER), *arrangement = P(VRN_TAP_ARRANGEMENT);
  if (!type || !taps || !arrangement) return;
  // The old position is kept if the new list still has it. "1X_2YE", position 6 for two taps,
  // falls back to 0 with three taps, which offer a single arrangement.
  const int q = arrangement->value;
  const int group = TypeGroup(type->value);
  fillTapArrangements(arrangement, group, taps->value);
  // RGBC and BGRC have one arrangement for each tap number, so position 0 is the only choice and
  // the board's value need not be read.
  if (group == 2) {
    applyParam(arrangement, 0);
  } else if (group >= 0) {
    if (initial)
      readParam(arrangement);  // the board's arrangement, placed in the rebuilt list
    else
      applyParam(arrangement, q >= 0 && static_cast<size_t>(q) < arrangement->itemCount() ? q : 0);
  }
  if (hasCallback()) {
    reapplyImageWidth();
    report(arrangement);
  }
}

void ZunFrameGrabberCml::updateImageWidthStep() {
  ZunBoardParam *w = P(VRN_IMAGE_WIDTH), *taps = P(VRN_TAP_NUMBER), *arrangement = P(VRN_TAP_ARRANGEMENT);
  if (!w || !taps || !arrangement || firmwareCode_ != 3) return;
  const int step = taps->rawValue() == 2 && arrangement->rawValue() != 1 ? 128 : 1;
  // These hold as long as no callback is set. With one, reapplyImageWidth() sets minimum and step
  // again from the tap number and the modes.
  w->min = w->inc = step;
  if (hasCallback()) {
    reapplyImageWidth();
    report(w);
  }
}

void ZunFrameGrabberCml::updateJpegCompression() {
  ZunBoardParam *jpeg = P(VRN_JPEG_COMPRESS_ENABLE), *quality = P(VRN_JPEG_COMPRESS_QUALITY), *type = P(VRN_IMAGE_TYPE);
  // Both JPEG rows exist only with firmware code 10, so on other boards this returns here.
  if (!jpeg || !quality || !type) return;
  jpeg->access = quality->access = 1;
  // Positions above 2 are RGBC, BGR and BGRC; for these the compression is switched off, though
  // its record stays writable.
  if (type->value > 2) applyParam(jpeg, 0);
  report(jpeg);
  report(quality);
}

void ZunFrameGrabberCml::updateRgbdAccess() {
  ZunBoardParam *format = P(VRN_DATA_FORMAT), *type = P(VRN_IMAGE_TYPE), *w = P(VRN_IMAGE_WIDTH),
                *rgbd = P(VRN_RGBD_EXTENDED_MODE);
  if (!format || !type || !w || !rgbd) return;
  // The extended mode needs 8-bit data (position 0), RGB or BGR, and a width that is a multiple of
  // 128: 1920 is 15 times 128 and passes, 1900 does not.
  const bool writable = format->value == 0 && w->value % 128 == 0 && (type->value == 2 || type->value == 4);
  rgbd->access = writable ? 1 : 0;
  // Switching the mode off runs updateRgbdLocks(), which can change the width and so lead back
  // here. By then the value is 0 and is not written again, which ends the loop.
  if (!writable) applyParam(rgbd, 0);
  report(rgbd);
}

void ZunFrameGrabberCml::updateRgbdLocks() {
  ZunBoardParam *format = P(VRN_DATA_FORMAT), *type = P(VRN_IMAGE_TYPE), *w = P(VRN_IMAGE_WIDTH),
                *rgbd = P(VRN_RGBD_EXTENDED_MODE);
  if (!format || !type || !w || !rgbd) return;
  // While the mode is on, data format and image type are read-only, so the user cannot remove the
  // conditions it was allowed under.
  format->access = type->access = rgbd->value == 1 ? 0 : 1;
  // The initial form re-reads the tap count and keeps the Bayer pattern, where the other form
  // would reset it to the first one. With a callback set it also realigns the width to the step of
  // the mode.
  updateTapNumberAndBayer(true);
  report(type);
  report(w);
  report(format);
}

void ZunFrameGrabberCml::updateImageHeightStep() {
  ZunBoardParam *h = P(VRN_IMAGE_HEIGHT), *lights = P(VRN_MULTIPLE_LIGHT_COUNT);
  if (!h || !lights) return;
  // A light count of 0 is treated as 1, which keeps the remainder below from dividing by zero.
  // With 3 lights a height of 100 becomes 99, and a height of 2 becomes 3.
  const int step = lights->value != 0 ? lights->value : 1;
  h->min = h->inc = step;
  if (h->value < step)
    applyParam(h, step);
  else if (h->value % step != 0)
    applyParam(h, h->value / step * step);
  report(h);
}

void ZunFrameGrabberCml::updateQuadEncoderChannelItems() {
  ZunBoardParam *factor = P(VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR), *quad = P(VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE),
                *channel = P(VRN_SHAFT_ENCODER1_CHANNEL);
  if (!factor || !quad || !channel) return;
  channel->clearItems();
  // Positions above 1 are the factors from 4 upwards. With "Double Channel" they leave one choice,
  // "A & B", at position 0; the board gets 0 for it, just as it does for "A".
  if (factor->value > 1 && quad->value == 0) {
    channel->addItem("A & B", false, 0);
    applyParam(channel, 0);
  } else {
    channel->addItem("A", false, 0);
    channel->addItem("B", false, 0);
    if (channel->value < 0 || channel->value > 1) applyParam(channel, 0);
  }
  report(channel);
}

void ZunFrameGrabberCml::updateReverseCompensationAccess() {
  ZunBoardParam *direction = P(VRN_SHAFT_ENCODER1_VALID_DIRECTION), *comp = P(VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION);
  if (!direction || !comp) return;
  // Compensation can be edited only for a single direction, 1 "Forward" or 2 "Backward". Its value
  // is kept when the direction returns to "Both".
  comp->access = direction->value == 1 || direction->value == 2 ? 1 : 0;
  report(comp);
  // Must follow the change of access, because the limit copies it.
  updateCompensationLimit();
}

void ZunFrameGrabberCml::updateCompensationLimit() {
  ZunBoardParam *comp = P(VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION),
                *limit = P(VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION_LIMIT);
  if (!comp || !limit) return;
  if (comp->value == 0) limit->access = 0;
  else if (comp->value == 1) limit->access = comp->access;
  report(limit);
}

void ZunFrameGrabberCml::updateIntegrationMethod() {
  // The parameter numbers alternate between delay and width: 1 and 3 are the delays, 2 and 4 the
  // widths.
  ZunBoardParam *source = P(VRN_INTEGRATION_TRIGGER_SOURCE), *method = P(VRN_INTEGRATION_METHOD),
                *pol1 = P(VRN_INTEGRATION_POLARITY1), *pol2 = P(VRN_INTEGRATION_POLARITY2),
                *delay1 = P(VRN_INTEGRATION_PARAM1), *delay2 = P(VRN_INTEGRATION_PARAM3),
                *width1 = P(VRN_INTEGRATION_PARAM2), *width2 = P(VRN_INTEGRATION_PARAM4);
  if (!source || !method || !pol1 || !pol2 || !delay1 || !delay2 || !width1 || !width2) return;
  // Writable records per method: polarity 1, polarity 2, delay 1, delay 2, width 1, width 2.
  static constexpr uint8_t kAccess[4][6] = {
      {1, 0, 1, 0, 1, 0}, {1, 0, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 0, 0}};
  // This order must match the columns of kAccess. The second row, for example, is "Method2", which
  // opens both delays and both widths but not the second polarity.
  ZunBoardParam* const six[] = {pol1, pol2, delay1, delay2, width1, width2};
  setMethodAccess(method->value, pol1, six, kAccess);
  for (ZunBoardParam* p : six) report(p);
}

void ZunFrameGrabberCml::updateSoftwareTriggerPeriodAccess(bool initial) {
  ZunBoardParam *sync = P(VRN_SOFTWARE_TRIGGER_SYNC_MODE), *width = P(VRN_SOFTWARE_TRIGGER_WIDTH),
                *period = P(VRN_SOFTWARE_TRIGGER_PERIOD);
  if (!sync || !width || !period) return;
  period->access = sync->value != 1 ? 1 : 0;
  // In the initial run the limit is left to runInitialRules(), which calls it as the next step. It
  // must come after the access is set, because a read-only period lifts the limit.
  if (!initial) updateSoftwareTriggerWidthLimit();
  report(period);
}

void ZunFrameGrabberCml::updateSoftwareTriggerWidthLimit() { limitSoftwareTriggerWidth(true); }

void ZunFrameGrabberCml::updateBoardSyncOutputs() {
  ZunBoardParam *source = P(VRN_BOARD_TRIGGER_SOURCE), *integration = P(VRN_INTEGRATION_TRIGGER_SOURCE),
                *strobe = P(VRN_STROBE_TRIGGER_SOURCE), *out1 = P(VRN_BOARD_SYNC_OUTPUT1_SOURCE),
                *out2 = P(VRN_BOARD_SYNC_OUTPUT2_SOURCE);
  ZunBoardParam* cc[] = {P(VRN_CC1_SOURCE), P(VRN_CC2_SOURCE), P(VRN_CC3_SOURCE), P(VRN_CC4_SOURCE)};
  // Boards without the extended sync have no first sync output row and return here. The positions
  // below depend on that: on such boards position 5 of the integration source is "Software
  // Trigger" and not "Board Sync2".
  if (!source || !integration || !strobe || !out1 || !out2 || !cc[0] || !cc[1] || !cc[2] || !cc[3]) return;
  // Positions that name board sync line n as an input, per record kind.
  auto inUse = [&](int triggerPos, int ccPos, int sourcePos) {
    // Integration and strobe sources are compared by position and not by board value: "Board
    // Sync1" stands at 4 in both lists although it is sent as 7.
    bool used = source->value == triggerPos || integration->value == sourcePos || strobe->value == sourcePos;
    for (ZunBoardParam* c : cc) used = used || c->value == ccPos;
    return used;
  };
  // If, say, "CC2 Output" is at position 8, the first line is in use, and the first sync output is
  // set to "Not Use" and made read-only.
  const bool used[2] = {inUse(3, 8, 4), inUse(4, 9, 5)};
  ZunBoardParam* outs[2] = {out1, out2};
  for (int n = 0; n < 2; ++n) lockSyncOutput(outs[n], used[n]);
  report(out1);
  report(out2);
}

bool ZunFrameGrabberCml::loadConfiguration(const char* path) {
  // The records keep their present item lists while they are re-read, so the rules must run
  // afterwards to rebuild those lists and place the values again. The height step is included this
  // time.
  return loadBoardConfiguration(path, [this] { runInitialRules(true); });
}

bool ZunFrameGrabberCml::saveConfiguration(const char* path) { return saveBoardConfiguration(path); }
