/*
 * Turns numeric parameter ids into reads and writes of a board's settings record, registers and
 * driver items. ClGetInfo and ClSetInfo look the id up in a table built on first use and run its
 * handler on the ClParamHost passed in; the table itself holds no board state. A typical set
 * checks the value, stores it in the settings, then writes a register or runs a ClProgrammer
 * routine over the record. Image width, height and ROI offset are only stored; SetFrameBufferCount
 * then computes the layout, allocates buffers, programs the board and locks the buffers, so it has
 * to follow a change of them.
 */
#include "cl_params.h"

#include "GrabcoreParams.h"
#include "cl_log.h"

#include <algorithm>
#include <type_traits>

namespace grabcore::cl {

namespace {

// Status codes answered to the caller. Success is 1 rather than 0, so a status has to be compared
// with kOk; testing it for non-zero would take an error for success.
constexpr int kOk = 1, kBad = 4, kReadOnly = 39, kBusy = 40, kUnreadable = 45, kWrongThread = 46;

int W(ClParamHost& h, uint32_t offset, uint32_t value) { return h.Hardware().WriteReg(offset, value); }
// Builds a ClProgrammer over the host's settings and hardware for the call at hand, so callers
// store a new value in the settings before they ask for a routine.
ClProgrammer Prog(ClParamHost& h) { return ClProgrammer(h.Settings(), h.Hardware()); }
bool In(int v, std::initializer_list<int> set) {
  for (int x : set)
    if (x == v) return true;
  return false;
}

// Reprograms the pixel format for the layout the host reports now. The large flag is optional; the
// scan-type setter asks for it to tell the driver whether a frame fits in a block.
int PixelFormat(ClParamHost& h, bool* large = nullptr) {
  return Prog(h).ApplyPixelFormat(h.CurrentLayout(), large);
}
int Height(ClParamHost& h) { return Prog(h).ApplyHeight(h.CurrentLayout()); }
// Integration first, then the trigger; if the first step fails, its status is answered and the
// trigger routine is not run.
int IntegrationThenTrigger(ClParamHost& h) {
  int st = Prog(h).ApplyIntegration();
  return st == kOk ? Prog(h).ApplyTrigger() : st;
}
int StrobeThenTrigger(ClParamHost& h) {
  int st = Prog(h).ApplyStrobe();
  return st == kOk ? Prog(h).ApplyTrigger() : st;
}

// Stores a value and answers a routine; a layout-checked field is restored
// when the layout is refused.
template <class F>
int StoreChecked(ClParamHost& h, int& field, int v, F&& after) {
  // LayoutIsValid judges the whole record, so the new value has to be in place before the check,
  // and the old one is kept for the way back.
  const int old = field;
  field = v;
  if (!LayoutIsValid(h.Settings())) {
    field = old;
    return kBad;
  }
  // Only a refused layout restores the field: when after() fails, the new value stays stored and
  // the failure status goes to the caller.
  return after();
}

int GetFrameSize32(ClParamHost& h, int* v) {
  const uint64_t size = FrameSizeBytes(h.Settings());
  // The size is answered as a signed int, so 2147483647 bytes is the largest that passes;
  // 2147483648 gives 0 and kBad. For larger frames VRN_FRAME_SIZE_LOW and VRN_FRAME_SIZE_HIGH
  // answer the two halves.
  if (size >= (1ull << 31)) {
    *v = 0;
    return kBad;
  }
  *v = static_cast<int>(size);
  return kOk;
}

// A failed read still sets *v, to whatever ReadReg left in a variable that starts at 0; the status
// tells whether the number counts.
int ReadRegInto(ClParamHost& h, uint32_t offset, int* v) {
  uint32_t value = 0;
  int st = h.Hardware().ReadReg(offset, &value);
  *v = static_cast<int>(value);
  return st;
}
// A driver item is queried as 64 bits, but only the low 32 reach the caller, so an item of
// 0x100000005 reads as 5.
int QueryItemInto(ClParamHost& h, uint32_t item, int* v) {
  uint64_t value = 0;
  int st = h.Hardware().QueryItem(item, &value);
  *v = static_cast<int>(static_cast<uint32_t>(value));
  return st;
}

int SetJpegEnable(ClParamHost& h, int v);
int ApplyJpegLayout(ClParamHost& h, int enable);

// The pixel-format and height routines for a new layout, then the transfer
// size and line bytes to the driver (the status of the line bytes is not
// checked).
int FormatHeightAndTransferSizes(ClParamHost& h, const ClLayout& layout) {
  int st = kOk;
  bool large = false;
  // The first checked failure ends the sequence; what was programmed before it stays programmed.
  if ((st = Prog(h).ApplyPixelFormat(layout, &large)) != kOk) return st;
  if ((st = Prog(h).ApplyHeight(layout)) != kOk) return st;
  // Widened before multiplying: 65536 x 32768 pixels of 2 bytes are 4294967296 bytes, which would
  // wrap to 0 in 32 bits.
  const uint64_t lineBytes = uint64_t(layout.width) * layout.bytesPerPixel;
  const uint64_t frameBytes = lineBytes * layout.height;
  ClHardware& hw = h.Hardware();
  // A frame larger than the kernel block is moved in pieces of unitHeight lines, a smaller one
  // whole. With 4096-byte lines, 2048 lines and a 4 MiB block the frame is 8 MiB, so a unitHeight
  // of 1024 gives transfers of 4 MiB.
  if ((st = hw.SetItem(item::kTransferSize,
                       frameBytes > KernelBlock(h.Settings()) ? layout.unitHeight * lineBytes : frameBytes)) != kOk)
    return st;
  hw.SetItem(item::kLineBytes, lineBytes);
  return kOk;
}

}  // namespace

// Allocates count buffers for the current settings and programs the board to match. The layout is
// computed first, so a refusal there changes nothing; the registers follow the allocation, and the
// buffers are locked last, once the checked writes have succeeded.
int SetFrameBufferCount(ClParamHost& h, int count) {
  if (h.IsGrabbing()) return kBusy;
  ClSettings& s = h.Settings();
  int st = kOk;
  const ClLayout layout = h.ComputeLayout(s.jpegCompressEnable != 0, &st);
  if (st != kOk) return st;
  // With scan type 1 the whole frame has to be smaller than the kernel block; an exact fit is
  // refused as well. 8192 x 2048 one-byte pixels are 16777216 bytes and fail against a 16 MiB
  // block.
  if (s.scanType == 1 &&
      uint64_t(layout.width) * layout.height * layout.bytesPerPixel >= h.KernelBlockBytes())
    return kBad;
  st = h.AllocateBuffers(count);
  if (st != kOk) return st;
  ClHardware& hw = h.Hardware();
  // The line length includes the columns in front of the region of interest: width 4096 with
  // offset 16 passes 4112 into LineLengthTransform. Here the stored width and ROI offset reach the
  // registers.
  if ((st = hw.WriteReg(reg::kLineLength, LineLengthTransform(s, s.imageWidth + s.imageRoiOffsetX))) != kOk) return st;
  if ((st = hw.WriteReg(reg::kRoiOffsetX, LineLengthTransform(s, s.imageRoiOffsetX))) != kOk) return st;
  if ((st = hw.WriteReg(reg::kUnitHeight, layout.unitHeight)) != kOk) return st;
  // This flag and the next are written as 0 or 1 each time, so a 1 left by an earlier image type
  // is cleared.
  if ((st = hw.WriteReg(reg::kColourType, (s.imageType == 1 || s.imageType == 2) ? 1 : 0)) != kOk) return st;
  if ((st = hw.WriteReg(reg::kThreeTapColour, (s.imageType == 3 && s.tapNumber == 3) ? 1 : 0)) != kOk) return st;
  if ((st = FormatHeightAndTransferSizes(h, layout)) != kOk) return st;
  return h.LockBuffers();
}

// Reprograms what depends on how a frame is split into units: unit height, pixel format, height
// and the driver's transfer sizes. Buffers and line-length registers stay as they are, and unlike
// SetFrameBufferCount this does not ask whether a grab is running.
int ApplyKernelBlockSize(ClParamHost& h) {
  int st = kOk;
  const ClLayout layout = h.ComputeLayout(h.Settings().jpegCompressEnable != 0, &st);
  if (st != kOk) return st;
  if ((st = h.Hardware().WriteReg(reg::kUnitHeight, layout.unitHeight)) != kOk) return st;
  return FormatHeightAndTransferSizes(h, layout);
}

namespace {

// Programs the layout for a JPEG state that is not stored yet, which is why enable is a parameter
// and not read from the settings. For 0 nothing is written and the answer is kOk, though a running
// grab refuses that too.
int ApplyJpegLayout(ClParamHost& h, int enable) {
  if (h.IsGrabbing()) return kBusy;
  if (enable == 0) return kOk;
  int st = kOk;
  const ClLayout layout = h.ComputeLayout(enable != 0, &st);
  if (st != kOk) return st;
  ClProgrammer p = Prog(h);
  // Comes before the first register write, so a layout refused for JPEG leaves the registers as
  // they were.
  if (!p.JpegCheck(enable, layout)) return kBad;
  if ((st = h.Hardware().WriteReg(reg::kUnitHeight, layout.unitHeight)) != kOk) return st;
  if ((st = p.ApplyPixelFormat(layout, nullptr)) != kOk) return st;
  return p.ApplyHeight(layout);
}

// The layout is programmed before the flag is stored, so a refused change leaves
// jpegCompressEnable at its old value.
int SetJpegEnable(ClParamHost& h, int v) {
  if (v != 0 && v != 1) return kBad;
  ClSettings& s = h.Settings();
  int st = ApplyJpegLayout(h, v);
  if (st != kOk) {
    // The stored flag still has the old value here and the layout routine is run for it. The
    // status of this second pass is dropped, so the caller gets the one of the original failure.
    ApplyJpegLayout(h, s.jpegCompressEnable);
    return st;
  }
  s.jpegCompressEnable = v;
  // Runs for 0 as well as for 1, and after the store, so the table routine works on a record that
  // already has the new flag.
  return Prog(h).ApplyJpegTables(h.CurrentLayout());
}

// The input number is zero-based: 0 stands for general input 1 and 1 for general input 2.
int ApplyInputRegister(ClParamHost& h, int input) { return Prog(h).ApplyInput(input); }

// The field has to be a member of the host's settings, because ApplyWatchdog takes no value and
// works from the record. There is no range check; the routine's status decides, and on failure the
// old value returns to the record without another register write.
int WatchdogSet(ClParamHost& h, int& field, int v) {
  const int old = field;
  field = v;
  int st = Prog(h).ApplyWatchdog();
  if (st != kOk) field = old;
  return st;
}

// Handlers for the direction a parameter lacks. Unreadable leaves *v untouched; the two refusals
// differ only in their status, which callers of an id can see.
int Unreadable(ClParamHost&, int*) { return kUnreadable; }
int RefuseReadOnly(ClParamHost&, int) { return kReadOnly; }
int RefuseBad(ClParamHost&, int) { return kBad; }

// Macros keep each table row on one line: S is the settings record, v the
// value of a set.
#define GET_FIELD(expr) [](ClParamHost& h, int* v) { *v = static_cast<int>(h.Settings().expr); return kOk; }
// The accept test comes before anything is stored, and the after expression runs once the value is
// in S, so that ShaftEncoderWord(S) and the like see it. A failing after does not take the value
// back. The lambda captures nothing, so a row can use h, v, S and names from namespace scope, but
// no locals of BuildTable.
#define SET_STORE(expr, accept, fail, after)  \
  [](ClParamHost& h, int v) -> int {          \
    [[maybe_unused]] ClSettings& S = h.Settings(); \
    if (!(accept)) return fail;               \
    S.expr = static_cast<std::remove_reference_t<decltype(S.expr)>>(v); \
    return (after);                           \
  }
// Commas inside an argument need parentheses around them, as in In(v, {0, 1}); bare braces would
// not stop the preprocessor from splitting the argument.
#define FIELD(id, expr, accept, fail, after) t[id] = {GET_FIELD(expr), SET_STORE(expr, accept, fail, after)}

// Pairs each id with a get and a set handler. Handlers work on the host they are given and keep
// nothing between calls, so one table can serve several boards. Assigning an id twice would
// silently keep the later row.
std::map<uint32_t, ClHandlers> BuildTable() {
  std::map<uint32_t, ClHandlers> t;

  // --- Settings kept without a register write.
  FIELD(VRN_TIME_OUT, timeout, true, kBad, kOk);
  FIELD(VRN_BAYER_PATTERN, bayerPattern, v >= 0 && v <= 4, kBad, kOk);
  FIELD(VRN_PIXEL_CLOCK, pixelClock, v >= 20 && v <= 85, kBad, kOk);
  FIELD(VRN_DATA_VALID_ENABLE, dataValidEnable, true, kBad, kOk);
  FIELD(VRN_GENERAL_INPUT1_SAMPLE_MODE, generalInputSampleMode[0], v >= 0 && v <= 3, kBad, kOk);
  FIELD(VRN_GENERAL_INPUT2_SAMPLE_MODE, generalInputSampleMode[1], v >= 0 && v <= 3, kBad, kOk);
  FIELD(VRN_GENERAL_INPUT1_PROTECT_MODE, generalInputProtectMode[0], v >= 0 && v <= 2, kBad, kOk);
  FIELD(VRN_GENERAL_INPUT2_PROTECT_MODE, generalInputProtectMode[1], v >= 0 && v <= 2, kBad, kOk);
  FIELD(VRN_SHAFT_ENCODER1_PROTECT_MODE, shaftEncoder1ProtectMode, v >= 0 && v <= 2, kBad, kOk);
  FIELD(0x10000020u, generalInputMinimumInterval[0], v >= 1 && v <= 40000000, kBad, kOk);
  FIELD(0x10000023u, generalInputMinimumInterval[1], v >= 1 && v <= 40000000, kBad, kOk);
  FIELD(VRN_SHAFT_ENCODER1_MINIMUM_INTERVAL, shaftEncoder1MinimumInterval, v >= 1 && v <= 40000000, kBad, kOk);
  FIELD(VRN_STROBE_PARAM3, strobeParam[2], v >= 0, kBad, kOk);
  FIELD(VRN_STROBE_PARAM4, strobeParam[3], v >= 0, kBad, kOk);
  FIELD(VRN_GENERAL_OUTPUT1_DELAY, generalOutputDelay[0], true, kBad, kOk);
  FIELD(VRN_GENERAL_OUTPUT2_DELAY, generalOutputDelay[1], true, kBad, kOk);
  // This row and the next answer kReadOnly, not kBad, for a value out of range. The next one needs
  // more than 10, so 10 itself is refused.
  FIELD(VRN_CHECK_FRAME_VALID_SIGNAL, checkFrameValid, v == 0 || v == 1, kReadOnly, kOk);
  FIELD(0x10000065u, cameraStatusInterval, v > 10, kReadOnly, kOk);
  // Accepts steps of 16 from 0: 32 passes, 40 does not. Only the record changes here; the offset
  // registers are written in SetFrameBufferCount.
  FIELD(VRN_IMAGE_ROI_X, imageRoiOffsetX, v >= 0 && v % 16 == 0, kBad, kOk);
  FIELD(VRN_RCV_MORE_DATA_IN_TRIGGER_MODE, recvInvalidDataInFrameTrigMode, v == 0 || v == 1, kBad, kOk);
  FIELD(VRN_TRIGGER_FRAME_ACTIVE_MODE, frameActiveMode, v == 0 || v == 1, kBad, kOk);

  // --- Settings with a register of their own.
  FIELD(VRN_SHAFT_ENCODER1_PULSE_DROP, shaftEncoder1PulseDrop, v >= 0 && v <= 255, kBad,
        W(h, reg::kShaftEncoder, ShaftEncoderWord(S)));
  // Pulse drop, channel and multiply factor share one register, so each of the three rows writes
  // the word built from the record; writing v by itself would overwrite the other two.
  FIELD(VRN_SHAFT_ENCODER1_CHANNEL, shaftEncoderChannel, v == 0 || v == 1, kBad,
        W(h, reg::kShaftEncoder, ShaftEncoderWord(S)));
  FIELD(VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, shaftEncoderMultiplyFactor, v >= 0 && v <= 5, kBad,
        W(h, reg::kShaftEncoder, ShaftEncoderWord(S)));
  // The register takes a period, not a frequency, and a frequency of 0 has none, hence the lower
  // bound of 1.
  FIELD(VRN_INTEGRATION_TRIGGER_FREQUENCY, internalTriggerFrequency, v >= 1 && v <= 500000, kBad,
        W(h, reg::kTriggerPeriod, TriggerPeriodTicks(S.internalTriggerFrequency)));
  // With integration method 3 the register gets 0, while the value is still stored and can be read
  // back. The four parameter registers lie 4 bytes apart, so parameter 4 is at kIntegrationParam1
  // + 12.
  FIELD(VRN_INTEGRATION_PARAM1, integrationParam[0], v >= 0, kBad,
        W(h, reg::kIntegrationParam1, S.integrationMethod == 3 ? 0 : Ticks(v)));
  FIELD(VRN_INTEGRATION_PARAM2, integrationParam[1], v >= 0, kBad,
        W(h, reg::kIntegrationParam1 + 4, S.integrationMethod == 3 ? 0 : Ticks(v)));
  FIELD(VRN_INTEGRATION_PARAM3, integrationParam[2], v >= 0, kBad,
        W(h, reg::kIntegrationParam1 + 8, S.integrationMethod == 3 ? 0 : Ticks(v)));
  FIELD(VRN_INTEGRATION_PARAM4, integrationParam[3], v >= 0, kBad,
        W(h, reg::kIntegrationParam1 + 12, S.integrationMethod == 3 ? 0 : Ticks(v)));
  FIELD(VRN_STROBE_PARAM1, strobeParam[0], v >= 0, kBad, W(h, reg::kStrobeParam1, Ticks(v)));
  FIELD(VRN_STROBE_PARAM2, strobeParam[1], v >= 0, kBad, W(h, reg::kStrobeParam1 + 4, Ticks(v)));
  // Both output polarities write the same register, so the word is built from the record after the
  // store and carries the other output along.
  FIELD(VRN_GENERAL_OUTPUT1_POLARITY, generalOutputPolarity[0], v == 0 || v == 1, kBad,
        W(h, reg::kGeneralOutput, GeneralOutputWord(S)));
  FIELD(VRN_GENERAL_OUTPUT2_POLARITY, generalOutputPolarity[1], v == 0 || v == 1, kBad,
        W(h, reg::kGeneralOutput, GeneralOutputWord(S)));
  FIELD(VRN_LVAL_FILTER, lineValidFilter, v == 0 || v == 1, kBad, W(h, reg::kLineValidFilter, v));
  // The comparison is unsigned: 0 to 7 are refused, while a negative int passes as a large value,
  // -1 reaching the register as 0xFFFFFFFF.
  FIELD(VRN_FPGA_EXTERNAL_TRIGGER_TIMEOUT, externalLineTimeoutFactor, static_cast<uint32_t>(v) >= 8, kBad,
        W(h, reg::kLineTimeout, v));
  FIELD(VRN_IMAGE_OFFSET_X, imageOffsetX, v >= 0, kBad, W(h, reg::kOffsetX, LineLengthTransform(S, v)));
  FIELD(VRN_SOFTWARE_TRIGGER_DELAY, softwareTriggerDelay, v >= 0, kReadOnly,
        W(h, reg::kSoftwareTriggerDelay, Ticks(v)));
  FIELD(VRN_SFOTWARE_TRIGGER_POLARITY, softwareTriggerPolarity, v == 0 || v == 1, kReadOnly,
        W(h, reg::kSoftwareTriggerPolarity, v));
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, hardwareTriggerInputDelay[0], v >= 0, kBad,
        W(h, reg::kHardwareTriggerDelay1, Ticks(v)));
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, hardwareTriggerInputDelay[1], v >= 0, kBad,
        W(h, reg::kHardwareTriggerDelay1 + 4, Ticks(v)));
  // The register value is held at 1 or more, even where the conversion of a short width would
  // yield 0.
  FIELD(VRN_SHAFT_ENCODER1_MIN_WIDTH, shaftEncoder1MinWidth, v >= 50, kBad,
        W(h, reg::kShaftEncoderMinWidth, std::max<uint32_t>(1, NsTicks(v))));
  // Valid direction and reverse compensation also share a register, so both rows write
  // DirectionWord of the updated record.
  FIELD(VRN_SHAFT_ENCODER1_VALID_DIRECTION, shaftEncoder1ValidDirection, v >= 0 && v <= 2, kBad,
        W(h, reg::kDirection, DirectionWord(S)));
  FIELD(VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION, shaftEncoder1ReverseCompensation, v == 0 || v == 1, kBad,
        W(h, reg::kDirection, DirectionWord(S)));
  // The cast folds both range checks into one: -1 becomes 4294967295 and is refused.
  FIELD(VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE, shaftEncoderQuadFrequencySourceType, static_cast<uint32_t>(v) <= 1,
        kBad, W(h, reg::kQuadSource, v & 1));
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE, hardwareTriggerDelayMode, v == 0 || v == 1, kBad,
        W(h, reg::kHardwareTriggerDelayMode, v));
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_IN_LINES, hardwareTriggerDelayLines[0], v >= 0 && v <= 65535,
        kBad, W(h, reg::kHardwareTriggerDelayLines1, v));
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY_IN_LINES, hardwareTriggerDelayLines[1], v >= 0 && v <= 65535,
        kBad, W(h, reg::kHardwareTriggerDelayLines1 + 4, v));
  FIELD(VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION_LIMIT, shaftEncoder1ReverseCompensationLimit, v >= 0, kBad,
        W(h, reg::kReverseCompensationLimit, v));
  FIELD(VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_TYPE, shaftEncoder1ClockDutyType, v == 0 || v == 1, kBad,
        W(h, reg::kClockDutyType, v));
  // Scaled by 88 / 1000 and rounded down: 1000 gives 88, 100 gives 8 and 11 gives 0. The record
  // keeps the unscaled value, so a get returns what was set.
  FIELD(VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_WIDTH, shaftEncoder1ClockDutyWidth, true, kBad,
        W(h, reg::kClockDutyWidth, static_cast<uint32_t>(v) * 88u / 1000u));
  FIELD(VRN_CL_VALID_COLUMN, validColumn, true, kBad, W(h, reg::kValidColumn, v));
  // Only 0 and 3 are taken; 1 and 2 are refused although they lie between.
  FIELD(VRN_CL_SIGNAL_ENHANCE_MODE, signalEnhanceMode, v == 0 || v == 3, kBad, W(h, reg::kSignalEnhance, v));
  FIELD(0x20000018u, longDistanceTransmission, v == 0 || v == 1, kBad, W(h, reg::kLongDistance, v));

  // --- Settings that run a programming routine.
  FIELD(VRN_CC1_SOURCE, ccSource[0], v >= 0 && v <= 10, kBad, Prog(h).ApplyControlSource());
  FIELD(VRN_CC2_SOURCE, ccSource[1], v >= 0 && v <= 10, kBad, Prog(h).ApplyControlSource());
  FIELD(VRN_CC3_SOURCE, ccSource[2], v >= 0 && v <= 10, kBad, Prog(h).ApplyControlSource());
  FIELD(VRN_CC4_SOURCE, ccSource[3], v >= 0 && v <= 10, kBad, Prog(h).ApplyControlSource());
  // A new trigger mode runs the pixel-format routine, not ApplyTrigger as the trigger source below
  // does.
  FIELD(VRN_BOARD_TRIGGER_MODE, boardTriggerMode, v == 0 || v == 1, kBad, PixelFormat(h));
  FIELD(VRN_BOARD_TRIGGER_SOURCE, boardTriggerSource, v >= 0 && v <= 4, kBad, Prog(h).ApplyTrigger());
  // Listed one by one because 3, 4 and 6 are not accepted. The trigger is programmed after the
  // integration, and only if that succeeded.
  FIELD(VRN_INTEGRATION_TRIGGER_SOURCE, integrationTriggerSource, In(v, {0, 1, 2, 5, 7, 8, 9}), kBad,
        IntegrationThenTrigger(h));
  // Accepts 10 and 11 on top of the values allowed for the integration trigger.
  FIELD(VRN_STROBE_TRIGGER_SOURCE, strobeTriggerSource, In(v, {0, 1, 2, 5, 7, 8, 9, 10, 11}), kBad,
        StrobeThenTrigger(h));
  FIELD(VRN_BOARD_SYNC_OUTPUT1_SOURCE, boardSyncOutputSource[0], v >= 0 && v <= 9, kBad, Prog(h).ApplySyncOutput());
  FIELD(VRN_BOARD_SYNC_OUTPUT2_SOURCE, boardSyncOutputSource[1], v >= 0 && v <= 9, kBad, Prog(h).ApplySyncOutput());
  FIELD(VRN_GENERAL_OUTPUT1_SOURCE, generalOutputSource[0], v >= 0 && v <= 7, kBad, Prog(h).ApplyGeneralOutput());
  FIELD(VRN_GENERAL_OUTPUT2_SOURCE, generalOutputSource[1], v >= 0 && v <= 7, kBad, Prog(h).ApplyGeneralOutput());
  FIELD(VRN_INTEGRATION_METHOD, integrationMethod, v >= 0 && v <= 3, kBad, Prog(h).ApplyIntegration());
  FIELD(VRN_INTEGRATION_POLARITY1, integrationPolarity[0], v == 0 || v == 1, kBad, Prog(h).ApplyIntegration());
  FIELD(VRN_INTEGRATION_POLARITY2, integrationPolarity[1], v == 0 || v == 1, kBad, Prog(h).ApplyIntegration());
  FIELD(VRN_STROBE_METHOD, strobeMethod, v >= 0 && v <= 3, kBad, Prog(h).ApplyStrobe());
  FIELD(VRN_STROBE_POLARITY, strobePolarity, v == 0 || v == 1, kBad, Prog(h).ApplyStrobe());
  // The trigger modes of the general inputs and board sync lines end in the same ApplyTrigger
  // call, which takes no argument and so depends on the store before it.
  FIELD(VRN_GENERAL_INPUT1_TRIGGER_MODE, generalInputTriggerMode[0], v == 0 || v == 1, kBad, Prog(h).ApplyTrigger());
  FIELD(VRN_GENERAL_INPUT2_TRIGGER_MODE, generalInputTriggerMode[1], v == 0 || v == 1, kBad, Prog(h).ApplyTrigger());
  FIELD(VRN_BOARD_SYNC1_TRIGGER_MODE, boardSyncTriggerMode[0], v == 0 || v == 1, kBad, Prog(h).ApplyTrigger());
  FIELD(VRN_BOARD_SYNC2_TRIGGER_MODE, boardSyncTriggerMode[1], v == 0 || v == 1, kBad, Prog(h).ApplyTrigger());
  // At least one frame per trigger; a new count runs the height routine again.
  FIELD(VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT, framesPerTrigger, v >= 1, kBad, Height(h));

  // --- Image geometry.
  t[VRN_IMAGE_WIDTH] = {GET_FIELD(imageWidth), [](ClParamHost& h, int v) -> int {
                          if (h.IsGrabbing()) return kBusy;
                          // The width has to be a multiple of a step that depends on the tap
                          // number. The test for v < 1 is needed besides, since 0 is a multiple of
                          // any step.
                          if (v < 1 || v % WidthStep(h.Settings().tapNumber) != 0) return kBad;
                          // Only the record changes; the line length reaches the board in
                          // SetFrameBufferCount.
                          return StoreChecked(h, h.Settings().imageWidth, v, [] { return kOk; });
                        }};
  t[VRN_IMAGE_HEIGHT] = {GET_FIELD(imageHeight), [](ClParamHost& h, int v) -> int {
                           if (h.IsGrabbing()) return kBusy;
                           // A count of 0 or less is treated as one light, which also keeps the
                           // modulo below from dividing by zero.
                           const int lights = h.Settings().multipleLightCount > 0 ? h.Settings().multipleLightCount : 1;
                           // The lines have to divide evenly among the lights: with 3 lights a
                           // height of 1200 passes and 1000 is refused. The light-count setter
                           // makes the same test from its side.
                           if (v < 1 || v % lights != 0) return kBad;
                           h.Settings().imageHeight = v;
                           return kOk;
                         }};
  t[VRN_DATA_FORMAT] = {[](ClParamHost& h, int* v) {
                          *v = DerivePixelInfo(h.Settings()).bitsPerComponent;
                          return kOk;
                        },
                        [](ClParamHost& h, int v) -> int {
                          if (h.IsGrabbing()) return kBusy;
                          if (!In(v, {8, 10, 12, 14, 16})) return kBad;
                          ClSettings& s = h.Settings();
                          const int old = DerivePixelInfo(s).bitsPerComponent;
                          // The quotient pixelDepth / old is the number of components: 24 / 8 = 3,
                          // so a new value of 10 stores a depth of 30. The old bits are read
                          // beforehand, while the record is still unchanged.
                          return StoreChecked(h, s.pixelDepth, v * (s.pixelDepth / old), [] { return kOk; });
                        }};
  t[VRN_BUFFER_BITS_PER_PIXEL] = {[](ClParamHost& h, int* v) {
                                    *v = DerivePixelInfo(h.Settings()).bufferBitsPerPixel;
                                    return kOk;
                                  },
                                  RefuseReadOnly};
  t[VRN_IMAGE_TYPE] = {GET_FIELD(imageType), [](ClParamHost& h, int v) -> int {
                         if (v < 0 || v > 4) return kBad;  // 5 is a 10-GigE Vision type
                         ClSettings& s = h.Settings();
                         // Type and depth change as a pair, so both are remembered and both go
                         // back when the layout is refused; StoreChecked handles a single field
                         // only.
                         const int oldType = s.imageType, oldDepth = s.pixelDepth;
                         // Keeps the bits per component and changes the channel count: at 8 bits,
                         // a type with three channels gives a depth of 24. This has to come before
                         // imageType is replaced, while type and depth still match each other.
                         s.pixelDepth = ChannelsOfImageType(v) * DerivePixelInfo(s).bitsPerComponent;
                         s.imageType = v;
                         if (!LayoutIsValid(s)) {
                           s.imageType = oldType;
                           s.pixelDepth = oldDepth;
                           return kBad;
                         }
                         return kOk;
                       }};
  t[VRN_SCAN_TYPE] = {GET_FIELD(scanType), [](ClParamHost& h, int v) -> int {
                        if (v != 0 && v != 1) return kBad;
                        if (h.IsGrabbing()) return kBusy;
                        h.Settings().scanType = v;
                        // Filled in by the pixel-format routine; the driver item at the end takes
                        // the opposite sense, 1 when the frame is not large.
                        bool large = false;
                        int st = PixelFormat(h, &large);
                        if (st != kOk) return st;
                        // The frame-valid check follows the scan type and replaces what
                        // VRN_CHECK_FRAME_VALID_SIGNAL stored, so a caller who wants another value
                        // has to set it after the scan type.
                        h.Settings().checkFrameValid = v == 1 ? 1 : 0;
                        return h.Hardware().SetItem(item::kFitsInBlock, large ? 0 : 1);
                      }};
  t[VRN_FRAME_BUFFER_COUNT] = {[](ClParamHost& h, int* v) {
                                 *v = h.BufferCount();
                                 return kOk;
                               },
                               SetFrameBufferCount};
  t[VRN_MULTIPLE_LIGHT_COUNT] = {GET_FIELD(multipleLightCount), [](ClParamHost& h, int v) -> int {
                                   if (h.IsGrabbing()) return kBusy;
                                   ClSettings& s = h.Settings();
                                   // More than one light is limited to scan type 0; a count of 1
                                   // is accepted with either scan type.
                                   if (s.scanType != 0 && v != 1) return kBad;
                                   // The lower bound is tested first, so the modulo is not reached
                                   // with 0.
                                   if (v < 1 || v > 4 || s.imageHeight % v != 0) return kBad;
                                   s.multipleLightCount = v;
                                   return kOk;
                                 }};
  t[VRN_RGBD_EXTENDED_MODE] = {GET_FIELD(rgbdExtendedMode), [](ClParamHost& h, int v) -> int {
                                 // There is no list of accepted values; LayoutIsValid alone
                                 // decides, and the old mode returns if it refuses.
                                 return StoreChecked(h, h.Settings().rgbdExtendedMode, v, [] { return kOk; });
                               }};
  t[VRN_TAP_NUMBER] = {GET_FIELD(tapNumber), [](ClParamHost& h, int v) -> int {
                         h.Settings().tapNumber = v;
                         return PixelFormat(h);
                       }};
  t[VRN_TAP_ARRANGEMENT] = {GET_FIELD(tapArrangement), [](ClParamHost& h, int v) -> int {
                              // The format is programmed only after the layout check has passed.
                              // If the programming fails, the new arrangement stays in the record.
                              return StoreChecked(h, h.Settings().tapArrangement, v, [&h] { return PixelFormat(h); });
                            }};
  t[VRN_FRAME_SIZE] = {GetFrameSize32, RefuseBad};
  // Low and high word together give the 64-bit size: 0x120000000 bytes read as 0x20000000 here and
  // as 1 from VRN_FRAME_SIZE_HIGH. A low word with bit 31 set comes out negative and has to be
  // taken as unsigned.
  t[VRN_FRAME_SIZE_LOW] = {[](ClParamHost& h, int* v) {
                             *v = static_cast<int>(static_cast<uint32_t>(FrameSizeBytes(h.Settings())));
                             return kOk;
                           },
                           RefuseBad};
  t[VRN_FRAME_SIZE_HIGH] = {[](ClParamHost& h, int* v) {
                              *v = static_cast<int>(static_cast<uint32_t>(FrameSizeBytes(h.Settings()) >> 32));
                              return kOk;
                            },
                            RefuseBad};

  // --- JPEG.
  t[VRN_JPEG_COMPRESS_ENABLE] = {GET_FIELD(jpegCompressEnable), SetJpegEnable};
  t[VRN_JPEG_COMPRESS_QUALITY] = {GET_FIELD(jpegCompressQuality), [](ClParamHost& h, int v) -> int {
                                    // The scale is defined for 1 to 100; 0 and negatives
                                    // are outside the range as well.
                                    if (v < 0 || v > 100) return kBad;
                                    h.Settings().jpegCompressQuality = v;
                                    // The JPEG tables are scaled by the quality, so they are
                                    // programmed again as soon as it changes.
                                    return Prog(h).ApplyJpegTables(h.CurrentLayout());
                                  }};

  // --- Software trigger.
  t[VRN_SOFTWARE_TRIGGER_WIDTH] = {GET_FIELD(softwareTriggerWidth), [](ClParamHost& h, int v) -> int {
                                     ClSettings& s = h.Settings();
                                     // With sync mode 0 the width has to stay below the period. To
                                     // go from width 10 and period 100 to 200 and 500, set the
                                     // period first: a width of 200 is refused while the period is
                                     // still 100.
                                     if (v < 1 || (s.softwareTriggerSyncMode == 0 && v >= s.softwareTriggerPeriod))
                                       return kReadOnly;
                                     s.softwareTriggerWidth = v;
                                     return W(h, reg::kSoftwareTriggerWidth, Ticks(v));
                                   }};
  t[VRN_SOFTWARE_TRIGGER_PERIOD] = {GET_FIELD(softwareTriggerPeriod), [](ClParamHost& h, int v) -> int {
                                      ClSettings& s = h.Settings();
                                      // The same rule seen from the period, equality refused as
                                      // well: with a width of 50 the smallest period is 51.
                                      if (v < 1 || (s.softwareTriggerSyncMode == 0 && v <= s.softwareTriggerWidth))
                                        return kReadOnly;
                                      s.softwareTriggerPeriod = v;
                                      return Prog(h).ApplySoftwareTrigger();
                                    }};
  t[VRN_SOFTWARE_TRIGGER_COUNT] = {GET_FIELD(softwareTriggerCount), [](ClParamHost& h, int v) -> int {
                                     if (h.IsGrabbing()) return kBusy;
                                     if (v < 1) return kReadOnly;
                                     h.Settings().softwareTriggerCount = v;
                                     return Prog(h).ApplySoftwareTrigger();
                                   }};
  t[VRN_SOFTWARE_TRIGGER_SYNC_MODE] = {GET_FIELD(softwareTriggerSyncMode), [](ClParamHost& h, int v) -> int {
                                         if (h.IsGrabbing()) return kBusy;
                                         if (static_cast<uint32_t>(v) > 1) return kReadOnly;
                                         h.Settings().softwareTriggerSyncMode = v;
                                         return Prog(h).ApplySoftwareTrigger();
                                       }};
  t[0x10000060u] = {[](ClParamHost&, int* v) {
                      *v = 1;
                      return kOk;
                    },
                    [](ClParamHost& h, int) -> int {
                      // The value passed in is ignored; each set fires. With sync mode on, the
                      // count is loaded only when no trigger is pending, so firing again in the
                      // middle of a run does not restart it. The load comes before the register
                      // write, so the count is in place when the trigger fires.
                      ClSettings& s = h.Settings();
                      if (s.softwareTriggerSyncMode && h.PendingSoftwareTriggers() == 0)
                        h.PendingSoftwareTriggers() = static_cast<uint32_t>(s.softwareTriggerCount);
                      return W(h, reg::kSoftwareTriggerFire, 1);
                    }};

  // --- General inputs.
  t[VRN_GENERAL_INPUT1_POLARITY] = {GET_FIELD(generalInputPolarity[0]), [](ClParamHost& h, int v) -> int {
                                      if (v != 0 && v != 1) return kReadOnly;
                                      h.Settings().generalInputPolarity[0] = v;
                                      return ApplyInputRegister(h, 0);
                                    }};
  t[VRN_GENERAL_INPUT2_POLARITY] = {GET_FIELD(generalInputPolarity[1]), [](ClParamHost& h, int v) -> int {
                                      if (v != 0 && v != 1) return kReadOnly;
                                      h.Settings().generalInputPolarity[1] = v;
                                      return ApplyInputRegister(h, 1);
                                    }};
  t[VRN_GENERAL_INPUT1_MIN_WIDTH] = {GET_FIELD(generalInputMinWidth[0]), [](ClParamHost& h, int v) -> int {
                                       // Values below 50 answer kReadOnly, whereas the shaft
                                       // encoder's minimum width has the same limit but answers
                                       // kBad.
                                       if (v < 50) return kReadOnly;
                                       h.Settings().generalInputMinWidth[0] = v;
                                       return ApplyInputRegister(h, 0);
                                     }};
  t[VRN_GENERAL_INPUT2_MIN_WIDTH] = {GET_FIELD(generalInputMinWidth[1]), [](ClParamHost& h, int v) -> int {
                                       if (v < 50) return kReadOnly;
                                       h.Settings().generalInputMinWidth[1] = v;
                                       return ApplyInputRegister(h, 1);
                                     }};

  // --- Watchdog.
  t[VRN_WATCHDOG_TIMEOUT] = {GET_FIELD(watchdogTimeout),
                             [](ClParamHost& h, int v) { return WatchdogSet(h, h.Settings().watchdogTimeout, v); }};
  t[VRN_WATCHDOG_OUTPUT_TIME] = {GET_FIELD(watchdogOutputTime), [](ClParamHost& h, int v) {
                                   return WatchdogSet(h, h.Settings().watchdogOutputTime, v);
                                 }};
  t[VRN_WATCHDOG_START] = {Unreadable, [](ClParamHost& h, int) -> int {
                             // Writes 0 before 1, so starting a watchdog that already runs still
                             // gives the register a change from 0 to 1. If the first write fails,
                             // the second is not tried.
                             int st = W(h, reg::kWatchdogRun, 0);
                             return st == kOk ? W(h, reg::kWatchdogRun, 1) : st;
                           }};
  t[VRN_WATCHDOG_STOP] = {Unreadable, [](ClParamHost& h, int) { return W(h, reg::kWatchdogRun, 0); }};
  t[VRN_WATCHDOG_RESET] = {Unreadable, [](ClParamHost& h, int) { return W(h, reg::kWatchdogReset, 1); }};

  // --- Reads with side paths.
  t[VRN_FPGA_VERSION] = {[](ClParamHost& h, int* v) { return ReadRegInto(h, reg::kFirmwareVersion, v); }, RefuseBad};
  t[VRN_FPGA_SERIAL_NUMBER] = {[](ClParamHost& h, int* v) { return ReadRegInto(h, reg::kDmaAddressHigh, v); },
                               RefuseReadOnly};
  // Reads back the register that VRN_FPGA_EXTERNAL_TRIGGER_TIMEOUT writes, so it shows the board's
  // value and not the stored setting.
  t[0x10000045u] = {[](ClParamHost& h, int* v) { return ReadRegInto(h, reg::kLineTimeout, v); }, RefuseReadOnly};
  t[VRN_CXP_TEMPERATURE] = {[](ClParamHost& h, int* v) -> int {
                              uint32_t value = 0;
                              int st = h.Hardware().ReadReg(reg::kJpegEnable, &value);
                              if (st != kOk) return st;
                              // These two words are taken as no reading. On this path, as after a
                              // failed read, *v is left untouched.
                              if (value == 0xDEADBEEF || value == 0xFFFFFFFF) return kBad;
                              *v = static_cast<int>(value);
                              return kOk;
                            },
                            RefuseReadOnly};
  t[0x10000055u] = {[](ClParamHost& h, int* v) -> int {
                      // The clock is inversely proportional to the measure: 265 gives 22528 / 265
                      // = 85.01, and adding 0.5 before the cast rounds it to 85. A measure of 0
                      // answers 0 instead of dividing by it.
                      uint32_t measure = 0;
                      int st;
                      // During a grab the measure comes from the driver; otherwise it is read
                      // straight from the status register.
                      if (h.IsGrabbing()) {
                        uint64_t value = 0;
                        st = h.Hardware().QueryItem(item::kPixelClock, &value);
                        measure = static_cast<uint32_t>(value);
                      } else {
                        uint32_t value = 0;
                        st = h.Hardware().ReadReg(reg::kCameraStatus, &value);
                        // Takes bits 8 to 23: a register value of 0x00010900 gives 0x109, that is
                        // 265.
                        measure = (value >> 8) & 0xFFFF;
                        ClLog(LogLevel::kInfo, "ZunBoardCLPCIe", __LINE__, "CL board => GetCameraPixelClock: {:#x}.",
                              measure);
                      }
                      *v = measure == 0 ? 0 : static_cast<int>((22528.0 / measure) + 0.5);
                      return st;
                    },
                    RefuseReadOnly};
  t[0x20000002u] = {[](ClParamHost& h, int* v) { return QueryItemInto(h, item::kLinkStatus, v); }, RefuseReadOnly};
  t[0x20000003u] = {[](ClParamHost& h, int* v) { return QueryItemInto(h, item::kMissedTransfers, v); },
                    RefuseReadOnly};
  t[0x10000047u] = {[](ClParamHost& h, int* v) { return QueryItemInto(h, item::kCleared19, v); }, RefuseReadOnly};
  t[0x10000048u] = {[](ClParamHost& h, int* v) { return QueryItemInto(h, item::kHeaderWord28, v); },
                    RefuseReadOnly};
  t[0x20000004u] = {[](ClParamHost& h, int*) -> int {
                      // The 256 bytes go to the log, one line each, and *v is not written. The
                      // buffer starts as zeros, so there is something defined to log even if the
                      // read fails.
                      uint8_t config[256] = {};
                      int st = h.PciConfiguration(config);
                      for (int i = 0; i < 256; ++i)
                        ClLog(LogLevel::kInfo, "ZunBoardCLPCIe", __LINE__, "PCI Configuration, index: {} data: {:#x}.",
                              i, config[i]);
                      return st;
                    },
                    RefuseReadOnly};
  // Edge counters of the input channels; channel 6 comes from the driver
  // on a board with a port index.
#define EDGE_COUNT(c)                                                                       \
  t[0x20000008u + c] = {[](ClParamHost& h, int* v) {                                         \
                          if (c == 6 && h.PortIndex() != -1)                                 \
                            return QueryItemInto(h, item::kChannelBase + h.PortIndex(), v); \
                          return ReadRegInto(h, reg::EdgeCounter(c), v);                     \
                        },                                                                   \
                        RefuseReadOnly}
  // The channel number is pasted in as a literal, so the lambdas need no capture. The eight ids
  // run from 0x20000008 to 0x2000000F.
  EDGE_COUNT(0); EDGE_COUNT(1); EDGE_COUNT(2); EDGE_COUNT(3);
  EDGE_COUNT(4); EDGE_COUNT(5); EDGE_COUNT(6); EDGE_COUNT(7);
#undef EDGE_COUNT
  t[VRN_CL_LONG_CABLE_WORKING_MODE] = {[](ClParamHost& h, int* v) -> int {
                                         uint32_t value = 0;
                                         int st = h.Hardware().ReadReg(reg::kLongCableStatus, &value);
                                         ClSettings& s = h.Settings();
                                         // The firmware version picks the status bit: if bits 16
                                         // to 19 hold 3, as in 0x30012, bit 1 is tested, otherwise
                                         // bit 3.
                                         const bool kind3 = (static_cast<uint32_t>(s.firmwareVersion) & 0xF0000) == 0x30000;
                                         // This get also changes the settings: the stored flag is
                                         // replaced by what the status register shows.
                                         s.clEnableAutoWindow = (value & (kind3 ? 2u : 8u)) ? 1 : 0;
                                         *v = s.clEnableAutoWindow;
                                         return st;
                                       },
                                       [](ClParamHost& h, int v) -> int {
                                         if (v != 0 && v != 1) return kBad;
                                         h.Settings().clEnableAutoWindow = v;
                                         return W(h, reg::kAutoWindow, v);
                                       }};
  t[0x10000063u] = {[](ClParamHost& h, int* v) {
                      *v = h.IsGrabbing() ? 1 : 0;
                      return kOk;
                    },
                    RefuseReadOnly};
  t[0x20000012u] = {[](ClParamHost&, int* v) {
                      *v = 1;
                      return kOk;
                    },
                    RefuseReadOnly};
  t[0x10000077u] = {[](ClParamHost& h, int* v) {
                      // A negative index means that the calling thread has no callback buffer; the
                      // answer is then kWrongThread and *v stays untouched.
                      const int b = h.CallbackBufferOnThisThread();
                      if (b < 0) return kWrongThread;
                      *v = b;
                      return kOk;
                    },
                    RefuseReadOnly};
  t[0x10000008u] = {[](ClParamHost& h, int* v) {
                      *v = static_cast<int>(h.KernelBlockBytes());
                      return kOk;
                    },
                    RefuseBad};
  t[0x20000011u] = {[](ClParamHost& h, int* v) {
                      *v = (h.ChannelEnableMask() >> 8) & 1;
                      return kOk;
                    },
                    [](ClParamHost& h, int v) -> int {
                      if (v != 0 && v != 1) return kBad;
                      uint32_t& mask = h.ChannelEnableMask();
                      // Bit 8 is the switch. Setting it keeps the rest of the mask, while clearing
                      // it keeps just the low eight bits, so 0x1FF becomes 0xFF. As mask is a
                      // reference, the host's copy changes before the register is written.
                      mask = v ? (mask | 0x100u) : (mask & 0xFFu);
                      return W(h, reg::kChannelEnable, mask);
                    }};

  // --- Bookkeeping values outside the settings record.
  t[0x1000000Cu] = {[](ClParamHost& h, int* v) {
                      *v = h.TransferMode();
                      return kOk;
                    },
                    [](ClParamHost& h, int v) -> int {
                      if (v < 0 || v > 2) return kBad;
                      // 0 is handed on as 2, so the host is given only 1 or 2.
                      h.SetTransferMode(v == 0 ? 2 : v);
                      return kOk;
                    }};
  t[0x1000000Du] = {[](ClParamHost& h, int* v) {
                      *v = h.ReleaseMode();
                      return kOk;
                    },
                    [](ClParamHost& h, int v) -> int {
                      if (v != 0 && v != 1) return kBad;
                      // Tested after the range, so a bad value during a grab answers kBad and not
                      // kBusy.
                      if (h.IsGrabbing()) return kBusy;
                      h.SetReleaseMode(v);
                      return kOk;
                    }};
  t[0x1000000Eu] = {[](ClParamHost& h, int* v) {
                      *v = h.GrabMode();
                      return kOk;
                    },
                    [](ClParamHost& h, int v) -> int {
                      if (v != 0 && v != 1) return kBad;
                      // Written through the reference the host returns and, unlike the release
                      // mode above, also accepted during a grab.
                      h.GrabMode() = v;
                      return kOk;
                    }};
  // A value is a single int, so the 64-bit end time is split: this id gives the low 32 bits and
  // 0x10000010 the high 32 bits.
  t[0x1000000Fu] = {[](ClParamHost& h, int* v) {
                      *v = static_cast<int>(static_cast<uint32_t>(h.LastFrameEndTime()));
                      return kOk;
                    },
                    RefuseReadOnly};
  t[0x10000010u] = {[](ClParamHost& h, int* v) {
                      *v = static_cast<int>(static_cast<uint32_t>(h.LastFrameEndTime() >> 32));
                      return kOk;
                    },
                    RefuseReadOnly};
  // Two frame-processing words this board family never writes.
  auto zero = [](ClParamHost&, int* v) {
    *v = 0;
    return kOk;
  };
  t[0x10000011u] = {zero, RefuseReadOnly};
  t[0x10000012u] = {zero, RefuseReadOnly};
  return t;
}

#undef FIELD
#undef SET_STORE
#undef GET_FIELD

}  // namespace

// The static local is initialised once, on the first call, even if several threads arrive
// together. It is const from then on, so the reference can be kept and read without building the
// table again.
const std::map<uint32_t, ClHandlers>& ClParameterTable() {
  static const std::map<uint32_t, ClHandlers> table = BuildTable();
  return table;
}

// Null is refused here, so the handlers write through the pointer without a check of their own. An
// unknown id answers kBad, the same status some handlers use, so kBad alone does not tell which of
// the two happened.
int ClGetInfo(ClParamHost& host, uint32_t id, int* value) {
  if (!value) return kBad;
  const auto& t = ClParameterTable();
  auto it = t.find(id);
  return it == t.end() ? kBad : it->second.get(host, value);
}

// The value is handed on as it came; range checks, busy checks and the restoring of old values are
// up to the handler of the id.
int ClSetInfo(ClParamHost& host, uint32_t id, int value) {
  const auto& t = ClParameterTable();
  auto it = t.find(id);
  return it == t.end() ? kBad : it->second.set(host, value);
}

}  // namespace grabcore::cl
