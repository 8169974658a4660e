/*
 * Describes the USB board's parameters in one table and keeps them consistent through rules that
 * refill item lists and switch access. settle() runs the rules with initial set, when the tap and
 * Bayer records are taken to hold raw board values; it follows an open and is the callback given
 * to the configuration loader. applyParam() runs the rules tied to the written parameter's id with
 * initial clear, when those records hold list positions. A rule may write through applyParam()
 * itself, so a change can travel from image type to tap number to tap arrangement. The rules find
 * the records they share by id.
 */
#include "ZunFrameGrabberUsb.h"

#include <utility>

namespace {

using namespace boardtable;

#define ROW BOARD_ROW

const std::vector<Item> kCcItems = {{"No Use"},  {"Integration Signal1"}, {"Integration Signal2"},
                                    {"All Low"}, {"All High"},            {"Software Trigger"}};
const std::vector<Item> kSyncSources = {{"Not Use"}, {"Internal Trigger"}, {"General Input1"},
                                        {"General Input2"}, {"Shaft Encoder1"}, {"Integration Signal1"},
                                        {"Integration Signal2"}, {"Strobe Signal1"}};

// The table is built on the first call and shared by all boards of this class, so it holds nothing
// that belongs to one board. Records keep the position of an item in its list, while a number
// given with an item is the board's own value: among the integration sources "Shaft Encoder1" is
// position 3 but board value 5. The rules compare positions, so reordering a list means changing
// the rule tables too. Tap Number and Tap Arrangement start with empty lists, because their
// choices depend on the image type and are filled by the rules.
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
        ROW("Bayer Pattern", VRN_BAYER_PATTERN, kParamEnum, kBayerPatterns, 0,
            kMaxInt, kAlways, kNever, 1, kDeferred),
        ROW("Image Width", VRN_IMAGE_WIDTH, kParamInteger, {}, 10),
        ROW("Image Height", VRN_IMAGE_HEIGHT, kParamInteger, {}, 2, kMaxInt, kAlways, kNever, 2),
        ROW("Horizontal PreBlank", VRN_IMAGE_OFFSET_X, kParamInteger, {}),
        ROW("Working Mode", VRN_BOARD_TRIGGER_MODE, kParamEnum, {{"Free Run"}, {"Hardware Trigger"}}),
        ROW("Trigger Source", VRN_BOARD_TRIGGER_SOURCE, kParamEnum,
            {{"General Input1"}, {"General Input2"}, {"Shaft Encoder1"}, {"Board Sync1"}, {"Board Sync2"}}),
        ROW("Hardware Trigger Delay1(us)", VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, kParamInteger, {}),
        ROW("Hardware Trigger Delay2(us)", VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, kParamInteger, {}),
        ROW("Time Out(ms)", VRN_TIME_OUT, kParamInteger, {}, -1),
        ROW("Frame Valid", VRN_CHECK_FRAME_VALID_SIGNAL, kParamBool, {})}},
      {"Tap Pattern",
       {ROW("Tap Number", VRN_TAP_NUMBER, kParamEnum, {}, 0, kMaxInt, kAlways, kNever, 1, kDeferred),
        ROW("Tap Arrangement", VRN_TAP_ARRANGEMENT, kParamEnumButton, {}, 0, kMaxInt, kAlways, kNever, 1,
            kDeferred)}},
      {"IO Control",
       {ROW("General Input1 Trigger Mode", VRN_GENERAL_INPUT1_TRIGGER_MODE, kParamEnum, kInputTriggerModes),
        ROW("General Input1 Polarity", VRN_GENERAL_INPUT1_POLARITY, kParamEnum, kEdges),
        ROW("General Input1 Min Width(ns)", VRN_GENERAL_INPUT1_MIN_WIDTH, kParamInteger, {}, 50),
        ROW("General Input2 Trigger Mode", VRN_GENERAL_INPUT2_TRIGGER_MODE, kParamEnum, kInputTriggerModes),
        ROW("General Input2 Polarity", VRN_GENERAL_INPUT2_POLARITY, kParamEnum, kEdges),
        ROW("General Input2 Min Width(ns)", VRN_GENERAL_INPUT2_MIN_WIDTH, kParamInteger, {}, 50),
        ROW("Shaft Encoder Multiply Factor", VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, kParamEnum,
            kMultiplyFactors),
        ROW("Shaft Encoder Channel", VRN_SHAFT_ENCODER1_CHANNEL, kParamEnum, {{"A"}, {"B"}}),
        ROW("Shaft Encoder Division Factor", VRN_SHAFT_ENCODER1_PULSE_DROP, kParamInteger, {}, 0, 255),
        ROW("Internal Trigger Frequency", VRN_INTEGRATION_TRIGGER_FREQUENCY, kParamInteger, {}, 1, 500000),
        ROW("CC1 Output", VRN_CC1_SOURCE, kParamEnum, kCcItems),
        ROW("CC2 Output", VRN_CC2_SOURCE, kParamEnum, kCcItems),
        ROW("CC3 Output", VRN_CC3_SOURCE, kParamEnum, kCcItems),
        ROW("CC4 Output", VRN_CC4_SOURCE, kParamEnum, kCcItems)}},
      {"Integration Method",
       {ROW("Integration Trigger Source", VRN_INTEGRATION_TRIGGER_SOURCE, kParamEnum,
            {{"Internal Trigger", 0}, {"External General Input1", 1}, {"External General Input2", 2},
             {"Shaft Encoder1", 5}, {"Board Sync1", 7}, {"Board Sync2", 8}, {"Software Trigger", 9}}),
        ROW("Integration Trigger Method", VRN_INTEGRATION_METHOD, kParamEnumButton,
            {{"Method1"}, {"Method2"}, {"Method3"}, {"Method4"}}),
        ROW("Integration Signal1 Polarity", VRN_INTEGRATION_POLARITY1, kParamEnum, kHighLow),
        ROW("Integration Signal2 Polarity", VRN_INTEGRATION_POLARITY2, kParamEnum, kHighLow),
        ROW("Integration Delay1(us)", VRN_INTEGRATION_PARAM1, kParamInteger, {}),
        ROW("Integration Delay2(us)", VRN_INTEGRATION_PARAM3, kParamInteger, {}),
        ROW("Integration Width1(us)", VRN_INTEGRATION_PARAM2, kParamInteger, {}),
        ROW("Integration Width2(us)", VRN_INTEGRATION_PARAM4, kParamInteger, {}),
        ROW("Software Trigger Polarity", VRN_SFOTWARE_TRIGGER_POLARITY, kParamEnumButton, kHighLow),
        ROW("Software Trigger Sync Mode", VRN_SOFTWARE_TRIGGER_SYNC_MODE, kParamBool, {}),
        ROW("Software Trigger Delay(us)", VRN_SOFTWARE_TRIGGER_DELAY, kParamInteger, {}),
        ROW("Software Trigger Width(us)", VRN_SOFTWARE_TRIGGER_WIDTH, kParamInteger, {}),
        ROW("Software Trigger Period(us)", VRN_SOFTWARE_TRIGGER_PERIOD, kParamInteger, {}, 2),
        ROW("Software Trigger Count", VRN_SOFTWARE_TRIGGER_COUNT, kParamInteger, {}, 1)}},
      {"Strobe Method",
       {ROW("Strobe Trigger Source", VRN_STROBE_TRIGGER_SOURCE, kParamEnum,
            {{"Internal Trigger", 0}, {"General Input1", 1}, {"General Input2", 2}, {"Shaft Encoder1", 5},
             {"Board Sync1", 7}, {"Board Sync2", 8}}),
        ROW("Strobe Trigger Method", VRN_STROBE_METHOD, kParamEnumButton, {{"Method1"}, {"Method2"}, {"Method3"}}),
        ROW("Strobe Signal Polarity", VRN_STROBE_POLARITY, kParamEnum, kHighLow),
        ROW("Strobe Delay(us)", VRN_STROBE_PARAM1, kParamInteger, {}, 0, 10737418),
        ROW("Strobe Width(us)", VRN_STROBE_PARAM2, kParamInteger, {})}},
      {"Advanced Control",
       {ROW("General Output1 Source", VRN_GENERAL_OUTPUT1_SOURCE, kParamEnum, kOutputSources),
        ROW("General Output1 Polarity", VRN_GENERAL_OUTPUT1_POLARITY, kParamEnum, kSameOpposite),
        ROW("General Output2 Source", VRN_GENERAL_OUTPUT2_SOURCE, kParamEnum, kOutputSources),
        ROW("General Output2 Polarity", VRN_GENERAL_OUTPUT2_POLARITY, kParamEnum, kSameOpposite),
        ROW("Board Synchronization1 Source", VRN_BOARD_SYNC_OUTPUT1_SOURCE, kParamEnum, kSyncSources),
        ROW("Board Synchronization1 Trigger", VRN_BOARD_SYNC1_TRIGGER_MODE, kParamEnum, kInputTriggerModes),
        ROW("Board Synchronization2 Source", VRN_BOARD_SYNC_OUTPUT2_SOURCE, kParamEnum, kSyncSources),
        ROW("Board Synchronization2 Trigger", VRN_BOARD_SYNC2_TRIGGER_MODE, kParamEnum, kInputTriggerModes)}},
  };
  return table;
}
#undef ROW

// The software trigger is the last integration source.
constexpr int kSoftwareSource = 6;

}  // namespace

using U = ZunFrameGrabberUsb;

// Closing first lets the same object be opened again without keeping the earlier handle. The open
// info is not used for this board, and the result depends only on whether the handle is open;
// building the parameters reports no failure.
bool U::open(int boardIndex, const VORN_OPEN_INFO*) {
  close();
  handle_ = BoardLibrary::Open(2, static_cast<unsigned>(boardIndex));
  if (!isOpen()) return false;
  buildParameterTable();
  return true;
}

// The rules look their records up by id, so the table must be built before settle() runs.
void U::buildParameterTable() {
  if (!isOpen()) return;
  buildTable(Table(), [](int) { return false; });
  settle();
}

// The order matters. The tap number rule comes before the arrangement rule, which reads the image
// type and tap number it leaves behind. The integration source rule comes before the method and
// period rules, because it sets whole groups to one access that those two then narrow; run the
// other way round, it would undo them. The trigger delay rule is missing from the list because
// updateTriggerParameters() calls it.
void U::settle() {
  for (Rule r : {&U::updateWorkingModeRule, &U::updateTapNumberAndBayer, &U::updateTriggerParameters,
                 &U::updateTapArrangementItems, &U::updateInput1PolarityItems, &U::updateInput2PolarityItems,
                 &U::updateEncoderChannelRule, &U::updateIntegrationSourceAccess, &U::updateIntegrationMethod,
                 &U::updateSoftwareTriggerPeriodAccess, &U::updateSoftwareTriggerWidthLimit})
    (this->*r)(true);
}

// Rules are tied to the parameter that was written, not to those they change. A rule that calls
// back into this method starts the rules of the parameter it writes; the chain ends because tap
// arrangement, the last one written that way, has no entry here.
bool U::applyParam(ZunBoardParam* record, int value) {
  static const std::pair<uint32_t, Rule> kRules[] = {
      {VRN_SCAN_TYPE, &U::updateWorkingModeRule},
      {VRN_IMAGE_TYPE, &U::updateTapNumberAndBayer},
      {VRN_TAP_NUMBER, &U::updateTapArrangementItems},
      {VRN_BOARD_TRIGGER_MODE, &U::updateTriggerParameters},
      {VRN_BOARD_TRIGGER_SOURCE, &U::updateTriggerDelays},
      {VRN_INTEGRATION_TRIGGER_SOURCE, &U::updateIntegrationSourceAccess},
      {VRN_INTEGRATION_METHOD, &U::updateIntegrationMethod},
      {VRN_GENERAL_INPUT1_TRIGGER_MODE, &U::updateInput1PolarityItems},
      {VRN_GENERAL_INPUT2_TRIGGER_MODE, &U::updateInput2PolarityItems},
      {VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, &U::updateEncoderChannelRule},
      {VRN_SOFTWARE_TRIGGER_PERIOD, &U::updateSoftwareTriggerWidthLimit},
      {VRN_SOFTWARE_TRIGGER_SYNC_MODE, &U::updateSoftwareTriggerPeriodAccess},
  };
  return writeThenRun(record, value, [&] {
    // The search does not stop at the first match, so an id entered twice would run both of its
    // rules, in table order.
    for (const auto& [id, rule] : kRules)
      if (static_cast<int>(id) == record->id()) (this->*rule)(false);
  });
}

// In Free Run, position 0, the trigger source is closed, and in Hardware Trigger it is writable.
// The delays follow from the source's access, so their rule must run after the assignment here.
void U::updateTriggerParameters(bool initial) {
  ZunBoardParam *mode = P(VRN_BOARD_TRIGGER_MODE), *source = P(VRN_BOARD_TRIGGER_SOURCE);
  if (!mode || !source) return;
  source->access = mode->value == 0 ? 0 : 1;
  report(source);
  updateTriggerDelays(initial);
}

// Opens only the delays and sync triggers that belong to the chosen trigger source. With Board
// Sync1, position 3, the row is {0, 0, 1, 1}: both delays are closed and both sync triggers are
// writable.
void U::updateTriggerDelays(bool) {
  ZunBoardParam *source = P(VRN_BOARD_TRIGGER_SOURCE), *d1 = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY),
                *d2 = P(VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY), *s1 = P(VRN_BOARD_SYNC1_TRIGGER_MODE),
                *s2 = P(VRN_BOARD_SYNC2_TRIGGER_MODE);
  if (!source || !d1 || !d2 || !s1 || !s2) return;
  // Writable dependents per source: delay 1, delay 2, sync 1 trigger, sync 2 trigger.
  static constexpr uint8_t kAccess[5][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 1, 1}};
  ZunBoardParam* const four[] = {d1, d2, s1, s2};
  // A source that is not accessible, as in Free Run, borrows row 2, whose four zeros close every
  // dependent.
  const int row = source->accessMode() ? source->value : 2;
  // A position outside the table, such as -1, leaves the access flags as they were, though the
  // four records are still reported.
  if (row >= 0 && row < 5)
    for (int i = 0; i < 4; ++i) four[i]->access = kAccess[row][i];
  for (ZunBoardParam* p : four) report(p);
}

// Rebuilds the tap number and Bayer lists for the current image type. For an image type with no
// group both lists stay empty and no tap number is written.
void U::updateTapNumberAndBayer(bool initial) {
  ZunBoardParam *type = P(VRN_IMAGE_TYPE), *taps = P(VRN_TAP_NUMBER), *bayer = P(VRN_BAYER_PATTERN);
  if (!type || !taps || !bayer) return;
  // The position is saved before the list is emptied, so that the choice can be kept if the new
  // list is long enough.
  const int old = taps->value;
  taps->clearItems();
  bayer->clearItems();
  const int t = type->value;
  const int group = TypeGroup(t);
  if (group >= 0) {
    for (const auto& [text, v] : kTapNumbers[group]) taps->addItem(text, true, v);
    // Groups above 0 have no Bayer pattern, which is passed on as -1. Group 0 holds both
    // monochrome and Bayer images, so there the pattern has to be decided separately.
    if (group > 0) {
      showBayer(bayer, -1);
    } else if (initial) {
      // The board's pattern, still raw: 0 is a monochrome image.
      const int raw = bayer->value;
      showBayer(bayer, raw == 0 ? -1 : 0);
      // The raw pattern can be applied only after showBayer() has been called, since the list was
      // emptied above.
      if (raw != 0) bayer->setFromRaw(raw);
      // Within group 0 the board's pattern decides the image type: raw 0 makes it type 0,
      // monochrome, and any other raw value makes it type 1, Bayer.
      type->value = raw == 0 ? 0 : 1;
    } else {
      showBayer(bayer, t == 0 ? -1 : 0);
    }
    const int count = static_cast<int>(taps->itemCount());
    if (initial) {
      // At this stage the record holds the board's tap number, which is accepted from 1 up to the
      // last value of the group and then turned into a position. Anything else, such as 0, is
      // replaced by writing the first item to the board.
      if (taps->value >= 1 && taps->value <= kTapNumbers[group].back().second)
        taps->setFromRaw(taps->value);
      else
        applyParam(taps, 0);
    } else {
      // The old position is kept if the new list still has it, and is otherwise set to 0: with
      // three items, position 1 stays and position 5 becomes 0. It is written even when unchanged,
      // because the same position may stand for another tap number in the new list, and the write
      // also refreshes the tap arrangements.
      applyParam(taps, old >= 0 && old < count ? old : 0);
    }
  }
  // This goes directly to the board and not through applyParam(). It is left out on the initial
  // run, where the board's pattern has just been read and would be overwritten.
  if (!initial) BoardLibrary::SetInfo(handle(), VRN_BAYER_PATTERN, t == 1 ? 1 : 0);
  report(taps);
  report(bayer);
}

// The available arrangements depend on both image type and tap number, so this must run after
// either has changed. Image types outside 0 to 5 get an empty list.
void U::updateTapArrangementItems(bool initial) {
  ZunBoardParam *type = P(VRN_IMAGE_TYPE), *taps = P(VRN_TAP_NUMBER), *arrangement = P(VRN_TAP_ARRANGEMENT);
  if (!type || !taps || !arrangement) return;
  const int old = arrangement->value;
  arrangement->clearItems();
  if (type->value >= 0 && type->value <= 5) {
    fillTapArrangements(arrangement, TypeGroup(type->value), taps->value);
    const int count = static_cast<int>(arrangement->itemCount());
    // Raw arrangements count from 1, so with seven items the board's 1 to 7 are converted, while 0
    // or 8 leads to the first item being written. Later runs deal with positions instead, which
    // count from 0.
    if (initial && arrangement->value >= 1 && arrangement->value <= count)
      arrangement->setFromRaw(arrangement->value);
    else if (initial)
      applyParam(arrangement, 0);
    else
      applyParam(arrangement, old >= 0 && old < count ? old : 0);
  }
  report(arrangement);
}

// The integration and software trigger parameters exclude each other: choosing one group as the
// source closes the other. Nothing is changed unless every record of both groups exists, so the
// two cannot end up half switched.
void U::updateIntegrationSourceAccess(bool initial) {
  ZunBoardParam* source = P(VRN_INTEGRATION_TRIGGER_SOURCE);
  ZunBoardParam* const integration[] = {P(VRN_INTEGRATION_METHOD), P(VRN_INTEGRATION_POLARITY1),
                                        P(VRN_INTEGRATION_POLARITY2), P(VRN_INTEGRATION_PARAM1),
                                        P(VRN_INTEGRATION_PARAM3), P(VRN_INTEGRATION_PARAM2),
                                        P(VRN_INTEGRATION_PARAM4)};
  ZunBoardParam* const software[] = {P(VRN_SFOTWARE_TRIGGER_POLARITY), P(VRN_SOFTWARE_TRIGGER_SYNC_MODE),
                                     P(VRN_SOFTWARE_TRIGGER_DELAY),    P(VRN_SOFTWARE_TRIGGER_WIDTH),
                                     P(VRN_SOFTWARE_TRIGGER_PERIOD),   P(VRN_SOFTWARE_TRIGGER_COUNT)};
  if (!source) return;
  for (ZunBoardParam* p : integration)
    if (!p) return;
  for (ZunBoardParam* p : software)
    if (!p) return;
  if (source->value >= 0 && source->value <= kSoftwareSource) {
    // The software trigger is recognised by its position, 6, and not by its board value, 9.
    const bool bySoftware = source->value == kSoftwareSource;
    for (ZunBoardParam* p : integration) p->access = bySoftware ? 0 : 1;
    for (ZunBoardParam* p : software) p->access = bySoftware ? 1 : 0;
  }
  // Only the method is reported here, because updateIntegrationMethod() reports the other six
  // integration parameters once their final access is known.
  report(integration[0]);
  // On the initial run settle() calls these two rules itself. Otherwise they must follow at once,
  // since the loops above opened or closed whole groups without regard to method or sync mode.
  if (!initial) {
    updateIntegrationMethod(false);
    updateSoftwareTriggerPeriodAccess(false);
  }
  // Reporting comes last so that the period is shown with the access that the sync mode leaves it.
  for (ZunBoardParam* p : software) report(p);
}

// Delay and width alternate in the board's numbering: parameters 1 and 2 are delay and width of
// signal 1, and 3 and 4 are those of signal 2.
void U::updateIntegrationMethod(bool) {
  ZunBoardParam *source = P(VRN_INTEGRATION_TRIGGER_SOURCE), *method = P(VRN_INTEGRATION_METHOD),
                *pol1 = P(VRN_INTEGRATION_POLARITY1), *pol2 = P(VRN_INTEGRATION_POLARITY2),
                *d1 = P(VRN_INTEGRATION_PARAM1), *d2 = P(VRN_INTEGRATION_PARAM3), *w1 = P(VRN_INTEGRATION_PARAM2),
                *w2 = P(VRN_INTEGRATION_PARAM4);
  if (!source || !method || !pol1 || !pol2 || !d1 || !d2 || !w1 || !w2) return;
  // With the software trigger as source, all integration parameters have been closed by the source
  // rule, and applying the method would open some of them again.
  if (source->value != kSoftwareSource) {
    // Signal 2 polarity, delay 1, width 1, delay 2, width 2, by method.
    static constexpr uint8_t kAccess[4][5] = {{0, 1, 1, 0, 0}, {0, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}};
    ZunBoardParam* const five[] = {pol2, d1, w1, d2, w2};
    // Method1 selects {0, 1, 1, 0, 0}, so delay 1 and width 1 are writable while the polarity,
    // delay and width of signal 2 are not.
    setMethodAccess(method->value, pol1, five, kAccess);
  }
  for (ZunBoardParam* p : {pol1, pol2, d1, d2, w1, w2}) report(p);
}

// In sync mode the period cannot be set. For other sources the period keeps the closed state given
// by updateIntegrationSourceAccess().
void U::updateSoftwareTriggerPeriodAccess(bool initial) {
  ZunBoardParam *source = P(VRN_INTEGRATION_TRIGGER_SOURCE), *sync = P(VRN_SOFTWARE_TRIGGER_SYNC_MODE),
                *width = P(VRN_SOFTWARE_TRIGGER_WIDTH), *period = P(VRN_SOFTWARE_TRIGGER_PERIOD);
  if (!source || !sync || !width || !period) return;
  if (source->value == kSoftwareSource) {
    period->access = sync->value == 1 ? 0 : 1;
    // settle() runs the width limit as its last rule, so the initial run does not need this call.
    if (!initial) updateSoftwareTriggerWidthLimit(false);
  }
  report(period);
}

// The limit is requested only while the software trigger is the source; a missing source record
// counts as not being so.
void U::updateSoftwareTriggerWidthLimit(bool) {
  ZunBoardParam* source = P(VRN_INTEGRATION_TRIGGER_SOURCE);
  limitSoftwareTriggerWidth(source && source->value == kSoftwareSource);
}

// The callback runs the rules as after an open, so that tap and Bayer values are read as raw board
// values and not as list positions.
bool U::loadConfiguration(const char* path) { return loadBoardConfiguration(path, [this] { settle(); }); }

bool U::saveConfiguration(const char* path) { return saveBoardConfiguration(path); }
