/*
 * Sends a parameter set to the board and reads it back, both driven by ordered tables of
 * identifier, conversion and condition. ApplyBoardParameters walks kApplyOrder and reports refused
 * writes by name; ReadBoardParameters walks kReadOrder and stores the answers in the set's
 * records. Row order matters in both: a tap number refused at first is tried again after the scan
 * type, and some read rows use values stored by rows above them. Two helpers turn an image type
 * and pixel depth into channel count and buffer depth.
 */
#include "board_parameters.h"

#include <iterator>

#include "GrabcoreParams.h"

namespace grabstudio {
namespace {

using Value = int (*)(const ParameterSet&);
using Condition = bool (*)(const ParameterSet&);
using Store = void (*)(const ParameterSet&, int);

// The condition of rows that name none, so the loops can call `when` without a null check.
bool Always(const ParameterSet&) { return true; }
// Shortens the conditions on the integration method, which decides which of the integration
// parameters are sent and from which fields.
int Method(const ParameterSet& p) { return p.t().integrationMethod; }

// One write: a refusal is reported by `name`; a null name is the first tap
// number write, whose refusal is retried after the scan type.
struct ApplyStep {
  // The board's identifier, or kRetryTapNumber for the row that repeats the tap number.
  unsigned id;
  const char* name;
  // Plain function pointers: the lambdas in the table capture nothing and take what they need from
  // the set they are given. The value is worked out just before its write, and only if `when`
  // holds.
  Value value;
  Condition when = Always;
};

#define G(f) [](const ParameterSet& p) { return static_cast<int>(p.g().f); }
#define T(f) [](const ParameterSet& p) { return static_cast<int>(p.t().f); }
#define I(f) [](const ParameterSet& p) { return static_cast<int>(p.format.f); }
// Reads one of the general inputs. The index counts from 0, so the board's input 1 is inputs[0]
// and input 2 is inputs[1].
#define IN(n, f) [](const ParameterSet& p) { return p.t().inputs[n].f; }
// The expression is pasted into a lambda whose parameter is `p`, so conditions must use that name.
#define WHEN(expr) [](const ParameterSet& p) { return static_cast<bool>(expr); }

// Not a board identifier: ApplyBoardParameters replaces it with VRN_TAP_NUMBER. A real identifier
// of 0 in the table would be mistaken for the retry.
constexpr unsigned kRetryTapNumber = 0;  // marks the second tap number write

// Rows are sent from top to bottom, and an identifier may occur more than once; the last accepted
// write is the one that stays. The data format goes out as bits per channel, so 24 bits in 3
// channels are sent as 8, and with a channel count of 0 the pixel bits go undivided. Conditions
// look only at the set, never at how earlier writes ended; the tap number retry is the one
// exception and is handled in the loop. A new row needs a name, since a null name marks the first
// tap number write.
const ApplyStep kApplyOrder[] = {
    {VRN_TAP_NUMBER, nullptr, G(tapNumber)},
    {VRN_IMAGE_WIDTH, "image width", I(width)},
    {VRN_IMAGE_HEIGHT, "image height", I(height)},
    {VRN_IMAGE_OFFSET_X, "tap offset x", I(tapOffsetX)},
    {VRN_IMAGE_ROI_X, "image offset x", I(imageOffsetX)},
    {VRN_CL_VALID_COLUMN, "cl valid column", I(validColumn)},
    // The board takes mode 3 where the workbench keeps 1.
    {VRN_CL_SIGNAL_ENHANCE_MODE, "cl signal enhance mode",
     [](const ParameterSet& p) { return p.format.signalEnhanceMode == 1 ? 3 : p.format.signalEnhanceMode; }},
    {VRN_PCIE_KERNAL_BLOCK_SIZE, "pcie kernal block size", G(pcieKernelBlockSize)},
    {VRN_IMAGE_TYPE, "image type", G(imageType)},
    {VRN_BAYER_PATTERN, "bayer pattern", [](const ParameterSet& p) { return p.g().bayerEnabled ? p.g().bayerPattern : 0; }},
    {VRN_JPEG_COMPRESS_ENABLE, "jpeg compress enable", I(jpegEnable), WHEN(p.fpgaFirmwareType == 10)},
    {VRN_JPEG_COMPRESS_QUALITY, "jpeg compress quality", I(jpegQuality), WHEN(p.fpgaFirmwareType == 10)},
    {VRN_RGBD_EXTENDED_MODE, "rgbd extended mode", I(rgbdExtendedMode)},
    {VRN_DATA_FORMAT, "data format",
     [](const ParameterSet& p) { return p.format.channels ? p.g().pixelBits / p.format.channels : p.g().pixelBits; }},
    {VRN_SCAN_TYPE, "scan type", G(scanType)},
    {kRetryTapNumber, "tap number", G(tapNumber)},
    {VRN_TAP_ARRANGEMENT, "tap arrangement", G(tapArrangement)},
    {VRN_BAYER_PATTERN, "bayer pattern", G(bayerPattern)},
    {VRN_PIXEL_CLOCK, "pixel clock", G(pixelClockMHz)},
    {VRN_DATA_VALID_ENABLE, "data valid", G(dataValid)},
    {VRN_CHECK_FRAME_VALID_SIGNAL, "frame valid", G(frameValid)},
    {VRN_LVAL_FILTER, "line valid filter", G(lineValidFilter)},
    {VRN_CL_LONG_CABLE_WORKING_MODE, "cl long cable working mode", G(longCableMode)},
    {VRN_FPGA_EXTERNAL_TRIGGER_TIMEOUT, "FPGA ecternal trigger timeout", G(lineTimeoutFactor)},
    {VRN_BOARD_TRIGGER_SOURCE, "board trigger source", T(triggerSource)},
    {VRN_BOARD_TRIGGER_MODE, "board trigger mode", T(triggerMode)},
    {VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT, "board trigger frame count", T(triggerFrameCount)},
    {VRN_TRIGGER_FRAME_ACTIVE_MODE, "board trigger frame active mode", T(triggerFrameActiveMode)},
    {VRN_RCV_MORE_DATA_IN_TRIGGER_MODE, "board trigger receive mode", T(lineTimeoutReceiveMode)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE, "hardware trigger general input delay mode", T(triggerDelayMode)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_IN_LINES, "hardware trigger general input1 delay in lines",
     T(input1DelayLines)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY_IN_LINES, "hardware trigger general input2 delay in lines",
     T(input2DelayLines)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, "hardware trigger general input1 delay", T(input1Delay)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, "hardware trigger general input2 delay", T(input2Delay)},
    {VRN_MULTIPLE_LIGHT_COUNT, "Multiple light count", G(multipleLightCount)},
    {VRN_GENERAL_INPUT1_SAMPLE_MODE, "general input1 sample mode", IN(0, sampleMode)},
    {VRN_GENERAL_INPUT1_PROTECT_MODE, "general input1 protect mode", IN(0, protectMode)},
    {VRN_GENERAL_INPUT2_SAMPLE_MODE, "general input2 sample mode", IN(1, sampleMode)},
    {VRN_GENERAL_INPUT2_PROTECT_MODE, "general input2 protect mode", IN(1, protectMode)},
    {VRN_GENERAL_INPUT1_TRIGGER_MODE, "general input1 trigger mode", IN(0, triggerMode)},
    {VRN_GENERAL_INPUT2_TRIGGER_MODE, "general input2 trigger mode", IN(1, triggerMode)},
    {VRN_GENERAL_INPUT1_POLARITY, "general input 1 polarity", IN(0, polarity)},
    {VRN_GENERAL_INPUT1_MIN_WIDTH, "general input 1 min width", IN(0, minWidthNs)},
    {VRN_GENERAL_INPUT2_POLARITY, "general input 2 polarity", IN(1, polarity)},
    {VRN_GENERAL_INPUT2_MIN_WIDTH, "general input 2 min width", IN(1, minWidthNs)},
    {VRN_SHAFT_ENCODER1_PROTECT_MODE, "shaft encoder1 protect mode", T(shaftEncoderProtectMode)},
    {VRN_SHAFT_ENCODER1_PULSE_DROP, "shaft encoder1 pulse drop", T(shaftEncoderDivision)},
    {VRN_SHAFT_ENCODER1_MIN_WIDTH, "shaft encoder1 min width", T(shaftEncoderMinWidthNs)},
    {VRN_SHAFT_ENCODER1_MINIMUM_INTERVAL, "shaft encoder1 minimum interval", T(shaftEncoderMinInterval),
     WHEN(p.t().shaftEncoderProtectMode != 0)},
    {VRN_SHAFT_ENCODER1_CHANNEL, "shaft encoder1 channel", T(shaftEncoderChannel)},
    {VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE, "shaft encoder1 quad frequency source type",
     T(shaftEncoderQuadSource)},
    {VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, "shaft encoder1 multiply factor", T(shaftEncoderMultiply)},
    {VRN_SHAFT_ENCODER1_VALID_DIRECTION, "shaft encoder1 valid direction", T(shaftEncoderValidDirection)},
    {VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION, "shaft encoder1 reverse compensation",
     T(shaftEncoderReverseCompensation)},
    {VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION_LIMIT, "shaft encoder1 reverse compensation limit",
     T(shaftEncoderCompensationLimit)},
    {VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_TYPE, "shaft encoder1 clock duty compensation type",
     T(shaftEncoderDutyType)},
    {VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_WIDTH, "shaft encoder1 clock duty compensation width",
     T(shaftEncoderDutyWidth)},
    {VRN_BOARD_SYNC_OUTPUT1_SOURCE, "board sync output1 source", T(boardSync1Source)},
    {VRN_BOARD_SYNC_OUTPUT2_SOURCE, "board sync output2 source", T(boardSync2Source)},
    {VRN_BOARD_SYNC1_TRIGGER_MODE, "board sync1 trigger mode", T(boardSync1TriggerMode)},
    {VRN_BOARD_SYNC2_TRIGGER_MODE, "board sync2 trigger mode", T(boardSync2TriggerMode)},
    {VRN_GENERAL_OUTPUT1_SOURCE, "general output1 source", T(output1Source)},
    {VRN_GENERAL_OUTPUT1_POLARITY, "general output1 polarity", T(output1Polarity)},
    {VRN_GENERAL_OUTPUT1_DELAY, "general output1 delay", T(output1Delay)},
    {VRN_GENERAL_OUTPUT2_SOURCE, "general output2 source", T(output2Source)},
    {VRN_GENERAL_OUTPUT2_POLARITY, "general output2 polarity", T(output2Polarity)},
    {VRN_GENERAL_OUTPUT2_DELAY, "general output2 delay", T(output2Delay)},
    {VRN_INTEGRATION_TRIGGER_SOURCE, "integration trigger source", T(integrationSource)},
    {VRN_INTEGRATION_TRIGGER_FREQUENCY, "integration trigger frequency", T(integrationFrequencyHz)},
    {VRN_STROBE_TRIGGER_SOURCE, "strobe trigger source", T(strobeSource)},
    {VRN_CC1_SOURCE, "cc1 source", T(cc1Source), WHEN(!p.isCoaXPressBoard)},
    {VRN_CC2_SOURCE, "cc2 source", T(cc2Source), WHEN(!p.isCoaXPressBoard)},
    {VRN_CC3_SOURCE, "cc3 source", T(cc3Source), WHEN(!p.isCoaXPressBoard)},
    {VRN_CC4_SOURCE, "cc4 source", T(cc4Source), WHEN(!p.isCoaXPressBoard)},
    {VRN_CXP_TRIGGER_OUTPUT_SELECTOR, "cxp Trigger", T(cxpTriggerSelector), WHEN(p.isCoaXPressBoard)},
    {VRN_INTEGRATION_METHOD, "integration method", T(integrationMethod)},
    // The method's parameters: methods 0 to 3 send their own, method 4 the
    // software trigger's through the integration identifiers.
    {VRN_INTEGRATION_POLARITY1, "integration polarity1",
     [](const ParameterSet& p) { return static_cast<int>(Method(p) == 4 ? p.t().softwareTriggerPolarity
                                                                        : p.t().integrationPolarity1); },
     WHEN(Method(p) >= 0 && Method(p) <= 4)},
    {VRN_INTEGRATION_POLARITY2, "integration polarity2",
     [](const ParameterSet& p) { return static_cast<int>(Method(p) == 4 ? p.t().softwareTriggerSyncMode
                                                                        : p.t().integrationPolarity2); },
     WHEN(Method(p) == 2 || Method(p) == 4)},
    {VRN_INTEGRATION_PARAM1, "integration param1",
     [](const ParameterSet& p) { return Method(p) == 4 ? p.t().softwareTriggerDelay : p.t().integrationParam1; },
     WHEN((Method(p) <= 2 && Method(p) >= 0) || Method(p) == 4)},
    {VRN_INTEGRATION_PARAM2, "integration param2",
     [](const ParameterSet& p) { return Method(p) == 4 ? p.t().softwareTriggerWidth : p.t().integrationParam2; },
     WHEN((Method(p) <= 2 && Method(p) >= 0) || Method(p) == 4)},
    {VRN_INTEGRATION_PARAM3, "integration param3",
     [](const ParameterSet& p) { return Method(p) == 4 ? p.t().softwareTriggerPeriod : p.t().integrationParam3; },
     WHEN(Method(p) == 1 || Method(p) == 2 || Method(p) == 4)},
    {VRN_INTEGRATION_PARAM4, "integration param4",
     [](const ParameterSet& p) { return Method(p) == 4 ? p.t().softwareTriggerCount : p.t().integrationParam4; },
     WHEN(Method(p) == 1 || Method(p) == 2 || Method(p) == 4)},
    // The software trigger: CoaXPress boards take it through the integration
    // identifiers (the method goes again), the others through their own.
    {VRN_INTEGRATION_METHOD, "integration method", T(integrationMethod), WHEN(p.isCoaXPressBoard)},
    {VRN_SFOTWARE_TRIGGER_POLARITY, "software trigger polarity", T(softwareTriggerPolarity)},
    {VRN_SOFTWARE_TRIGGER_SYNC_MODE, "sync mode", T(softwareTriggerSyncMode)},
    {VRN_INTEGRATION_PARAM1, "software trigger delay", T(softwareTriggerDelay), WHEN(p.isCoaXPressBoard)},
    {VRN_INTEGRATION_PARAM2, "software trigger width", T(softwareTriggerWidth), WHEN(p.isCoaXPressBoard)},
    {VRN_INTEGRATION_PARAM3, "software trigger period", T(softwareTriggerPeriod), WHEN(p.isCoaXPressBoard)},
    {VRN_INTEGRATION_PARAM4, "software trigger count", T(softwareTriggerCount), WHEN(p.isCoaXPressBoard)},
    {VRN_SOFTWARE_TRIGGER_PERIOD, "software trigger period", T(softwareTriggerPeriod), WHEN(!p.isCoaXPressBoard)},
    {VRN_SOFTWARE_TRIGGER_WIDTH, "software trigger width", T(softwareTriggerWidth), WHEN(!p.isCoaXPressBoard)},
    {VRN_SOFTWARE_TRIGGER_DELAY, "software trigger delay", T(softwareTriggerDelay), WHEN(!p.isCoaXPressBoard)},
    {VRN_SOFTWARE_TRIGGER_COUNT, "software trigger count", T(softwareTriggerCount), WHEN(!p.isCoaXPressBoard)},
    {VRN_STROBE_METHOD, "strobe method", T(strobeMethod)},
    {VRN_STROBE_POLARITY, "strobe polarity", T(strobePolarity)},
    {VRN_STROBE_PARAM1, "strobe param1", T(strobeParam1)},
    {VRN_STROBE_PARAM2, "strobe param2", T(strobeParam2)},
    {VRN_STROBE_PARAM3, "strobe param3", T(strobeParam3)},
    {VRN_STROBE_PARAM4, "strobe param4", T(strobeParam4)},
};

// One read: `store` runs only when the board answered.
struct ReadStep {
  unsigned id;
  // Takes the set as const yet changes it: the constness covers the set itself, not the records
  // reached through it.
  Store store;
  // Checked when the row's turn comes, so it sees what earlier rows have just stored, unlike the
  // conditions for sending, during which the set does not change.
  Condition when = Always;
};

#define SG(f) [](const ParameterSet& p, int v) { p.g().f = v; }
#define ST(f) [](const ParameterSet& p, int v) { p.t().f = v; }
#define SI(f) [](const ParameterSet& p, int v) { p.format.f = v; }
// Here and in SDBL the record is an argument pasted after `p.`, so `format`, `g()` and `t()` all
// fit. Nonzero numbers become true.
#define SFLAG(rec, f) [](const ParameterSet& p, int v) { p.rec.f = v != 0; }
#define SDBL(rec, f) [](const ParameterSet& p, int v) { p.rec.f = static_cast<double>(v); }
#define SIN(n, f) [](const ParameterSet& p, int v) { p.t().inputs[n].f = v; }

// Camera Link configuration by tap count; -1 keeps it.
int ConfigurationOfTaps(int taps, int imageType) {
  // The negative result is needed because 0 is a configuration of its own. Tap counts not listed,
  // such as 5, leave the former configuration standing.
  switch (taps) {
    case 1: return 0;
    // The one count that depends on the image type: two taps give 0 for type 0 and 1 for other
    // types.
    case 2: return imageType != 0 ? 1 : 0;
    case 3: return 2;
    case 4: return 1;
    case 8: return 2;
    case 10: return 3;
    default: return -1;
  }
}

// The order carries dependencies. The image type must be read before the data format and the tap
// number, whose rows use it, and the shaft encoder's protect mode before its minimum interval,
// whose condition tests it. Signal enhance mode 3 becomes 1 again, the reverse of the row that
// sends it. The Bayer pattern is read twice, but only the first row also sets the enable flag. The
// buffer depth comes last, straight from the board; the auxiliary depth is not read at all.
const ReadStep kReadOrder[] = {
    {VRN_IMAGE_WIDTH, SI(width)},
    {VRN_IMAGE_HEIGHT, SI(height)},
    {VRN_IMAGE_OFFSET_X, SI(tapOffsetX)},
    {VRN_IMAGE_ROI_X, SI(imageOffsetX)},
    {VRN_CL_VALID_COLUMN, SI(validColumn)},
    {VRN_CL_SIGNAL_ENHANCE_MODE, [](const ParameterSet& p, int v) { p.format.signalEnhanceMode = v == 3 ? 1 : v; }},
    {VRN_PCIE_KERNAL_BLOCK_SIZE, SG(pcieKernelBlockSize)},
    {VRN_IMAGE_TYPE, SG(imageType)},
    {VRN_BAYER_PATTERN,
     [](const ParameterSet& p, int v) {
       p.g().bayerPattern = v;
       // Sending writes pattern 0 for a disabled Bayer conversion, so 0 is read back as disabled.
       p.g().bayerEnabled = v != 0;
     }},
    {VRN_JPEG_COMPRESS_ENABLE, SFLAG(format, jpegEnable)},
    {VRN_JPEG_COMPRESS_QUALITY, SI(jpegQuality)},
    {VRN_RGBD_EXTENDED_MODE, SFLAG(format, rgbdExtendedMode)},
    {VRN_DATA_FORMAT,
     [](const ParameterSet& p, int v) {
       // An unknown image type gives 0 here, and the channel count already in the set is kept.
       if (int c = ChannelsOfImageType(p.g().imageType)) p.format.channels = c;
       // Reverses the division made when sending: 8 bits per channel in 3 channels give 24 pixel
       // bits. The channel count must be settled by the line above first.
       p.g().pixelBits = p.format.channels * v;
     }},
    {VRN_SCAN_TYPE, SG(scanType)},
    {VRN_TAP_NUMBER,
     [](const ParameterSet& p, int v) {
       p.g().tapNumber = v;
       // The configuration is not read from the board but derived from the tap number and the
       // image type stored a few rows earlier; -1 leaves it alone.
       if (int c = ConfigurationOfTaps(v, p.g().imageType); c >= 0) p.g().clConfiguration = c;
     }},
    {VRN_TAP_ARRANGEMENT, SG(tapArrangement)},
    {VRN_BAYER_PATTERN, SG(bayerPattern)},
    {VRN_PIXEL_CLOCK, SDBL(g(), pixelClockMHz)},
    {VRN_DATA_VALID_ENABLE, SFLAG(g(), dataValid)},
    {VRN_CHECK_FRAME_VALID_SIGNAL, SFLAG(g(), frameValid)},
    {VRN_LVAL_FILTER, SFLAG(g(), lineValidFilter)},
    {VRN_CL_LONG_CABLE_WORKING_MODE, SFLAG(g(), longCableMode)},
    {VRN_FPGA_EXTERNAL_TRIGGER_TIMEOUT, SG(lineTimeoutFactor)},
    {VRN_MULTIPLE_LIGHT_COUNT, SG(multipleLightCount)},
    {VRN_BOARD_TRIGGER_SOURCE, ST(triggerSource)},
    {VRN_BOARD_TRIGGER_MODE, ST(triggerMode)},
    {VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT, ST(triggerFrameCount)},
    {VRN_TRIGGER_FRAME_ACTIVE_MODE, ST(triggerFrameActiveMode)},
    {VRN_RCV_MORE_DATA_IN_TRIGGER_MODE, ST(lineTimeoutReceiveMode)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE, ST(triggerDelayMode)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, ST(input1Delay)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, ST(input2Delay)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_IN_LINES, ST(input1DelayLines)},
    {VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY_IN_LINES, ST(input2DelayLines)},
    {VRN_GENERAL_INPUT1_SAMPLE_MODE, SIN(0, sampleMode)},
    {VRN_GENERAL_INPUT1_PROTECT_MODE, SIN(0, protectMode)},
    {VRN_GENERAL_INPUT2_SAMPLE_MODE, SIN(1, sampleMode)},
    {VRN_GENERAL_INPUT2_PROTECT_MODE, SIN(1, protectMode)},
    {VRN_GENERAL_INPUT1_TRIGGER_MODE, SIN(0, triggerMode)},
    {VRN_GENERAL_INPUT2_TRIGGER_MODE, SIN(1, triggerMode)},
    {VRN_GENERAL_INPUT1_POLARITY, SIN(0, polarity)},
    {VRN_GENERAL_INPUT1_MIN_WIDTH, SIN(0, minWidthNs)},
    {VRN_GENERAL_INPUT2_POLARITY, SIN(1, polarity)},
    {VRN_GENERAL_INPUT2_MIN_WIDTH, SIN(1, minWidthNs)},
    {VRN_SHAFT_ENCODER1_PROTECT_MODE, ST(shaftEncoderProtectMode)},
    {VRN_SHAFT_ENCODER1_PULSE_DROP, ST(shaftEncoderDivision)},
    {VRN_SHAFT_ENCODER1_MIN_WIDTH, ST(shaftEncoderMinWidthNs)},
    // Read back only while the protect mode just read is off (it is sent only while on).
    {VRN_SHAFT_ENCODER1_MINIMUM_INTERVAL, SDBL(t(), shaftEncoderMinInterval),
     WHEN(p.t().shaftEncoderProtectMode == 0)},
    {VRN_SHAFT_ENCODER1_CHANNEL, ST(shaftEncoderChannel)},
    {VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE, ST(shaftEncoderQuadSource)},
    {VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, ST(shaftEncoderMultiply)},
    {VRN_SHAFT_ENCODER1_VALID_DIRECTION, ST(shaftEncoderValidDirection)},
    {VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION, ST(shaftEncoderReverseCompensation)},
    {VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION_LIMIT, ST(shaftEncoderCompensationLimit)},
    {VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_TYPE, ST(shaftEncoderDutyType)},
    {VRN_SHAFT_ENCODER1_CLOCK_DUTY_COMPENSATION_WIDTH, ST(shaftEncoderDutyWidth)},
    {VRN_BOARD_SYNC_OUTPUT1_SOURCE, ST(boardSync1Source)},
    {VRN_BOARD_SYNC_OUTPUT2_SOURCE, ST(boardSync2Source)},
    {VRN_BOARD_SYNC1_TRIGGER_MODE, ST(boardSync1TriggerMode)},
    {VRN_BOARD_SYNC2_TRIGGER_MODE, ST(boardSync2TriggerMode)},
    {VRN_GENERAL_OUTPUT1_SOURCE, ST(output1Source)},
    {VRN_GENERAL_OUTPUT1_POLARITY, SFLAG(t(), output1Polarity)},
    {VRN_GENERAL_OUTPUT1_DELAY, SDBL(t(), output1Delay)},
    {VRN_GENERAL_OUTPUT2_SOURCE, ST(output2Source)},
    {VRN_GENERAL_OUTPUT2_POLARITY, SFLAG(t(), output2Polarity)},
    {VRN_GENERAL_OUTPUT2_DELAY, SDBL(t(), output2Delay)},
    {VRN_INTEGRATION_TRIGGER_SOURCE, ST(integrationSource)},
    {VRN_INTEGRATION_TRIGGER_FREQUENCY, SDBL(t(), integrationFrequencyHz)},
    {VRN_STROBE_TRIGGER_SOURCE, ST(strobeSource)},
    {VRN_CC1_SOURCE, ST(cc1Source)},
    {VRN_CC2_SOURCE, ST(cc2Source)},
    {VRN_CC3_SOURCE, ST(cc3Source)},
    {VRN_CC4_SOURCE, ST(cc4Source)},
    {VRN_CXP_TRIGGER_OUTPUT_SELECTOR, ST(cxpTriggerSelector)},
    {VRN_INTEGRATION_METHOD, ST(integrationMethod)},
    {VRN_INTEGRATION_POLARITY1, SFLAG(t(), integrationPolarity1)},
    {VRN_INTEGRATION_POLARITY2, SFLAG(t(), integrationPolarity2)},
    {VRN_INTEGRATION_PARAM1, ST(integrationParam1)},
    {VRN_INTEGRATION_PARAM2, ST(integrationParam2)},
    {VRN_INTEGRATION_PARAM3, ST(integrationParam3)},
    {VRN_INTEGRATION_PARAM4, ST(integrationParam4)},
    {VRN_SOFTWARE_TRIGGER_SYNC_MODE, SFLAG(t(), softwareTriggerSyncMode)},
    {VRN_SFOTWARE_TRIGGER_POLARITY, SFLAG(t(), softwareTriggerPolarity)},
    {VRN_SOFTWARE_TRIGGER_PERIOD, ST(softwareTriggerPeriod)},
    {VRN_SOFTWARE_TRIGGER_WIDTH, ST(softwareTriggerWidth)},
    {VRN_SOFTWARE_TRIGGER_DELAY, ST(softwareTriggerDelay)},
    {VRN_SOFTWARE_TRIGGER_COUNT, ST(softwareTriggerCount)},
    {VRN_STROBE_METHOD, ST(strobeMethod)},
    {VRN_STROBE_POLARITY, SFLAG(t(), strobePolarity)},
    {VRN_STROBE_PARAM1, SDBL(t(), strobeParam1)},
    {VRN_STROBE_PARAM2, SDBL(t(), strobeParam2)},
    {VRN_STROBE_PARAM3, SDBL(t(), strobeParam3)},
    {VRN_STROBE_PARAM4, SDBL(t(), strobeParam4)},
    {VRN_BUFFER_BITS_PER_PIXEL, SI(bufferBits)},
};

}  // namespace

// Returns 0 for an unknown type instead of guessing, and callers choose their own fallback: the
// data format row keeps the former count, DeriveImageFormat takes 1.
int ChannelsOfImageType(int imageType) {
  switch (imageType) {
    case 0: return 1;
    case 1: case 3: return 3;
    case 2: case 4: return 4;
    default: return 0;
  }
}

// Fills buffer depth, auxiliary depth and channel count from the general settings alone, so the
// former values in `format` have no influence. `pixelBits` is the depth of a whole pixel, not of
// one channel.
void DeriveImageFormat(const GeneralSettings& general, ImageFormatSettings& format) {
  const bool threeChannels = general.imageType == 1 || general.imageType == 3;
  switch (general.pixelBits) {
    case 8: format.bufferBits = 8; break;
    // Depths from 10 to 16 bits take a full 16-bit word.
    case 10: case 12: case 14: case 16: format.bufferBits = 16; break;
    case 24: format.bufferBits = 24; break;
    case 32: format.bufferBits = 32; break;
    // These totals are ambiguous without the image type. 30 bits in three channels need three
    // 16-bit words, 48 bits; 36 bits with type 2, which has four channels, need 64.
    case 30: case 36: case 42: case 48: format.bufferBits = threeChannels ? 48 : 64; break;
    // 40 and 56 bits are four channels of 10 and 14 bits, so they get 64 whatever the image type
    // says.
    case 40: case 56: case 64: format.bufferBits = 64; break;
    // A depth not listed falls back to 8 instead of being refused.
    default: format.bufferBits = 8;
  }
  // The comparison binds before the conditional: 8 and 16 both give 16, while larger depths such
  // as 24 or 48 are taken over as they are.
  format.auxBits = format.bufferBits == 8 || format.bufferBits == 16 ? 16 : format.bufferBits;
  const int c = ChannelsOfImageType(general.imageType);
  // Type 0 and unknown types both end as one channel, so the count is never 0 after this call.
  format.channels = c == 3 || c == 4 ? c : 1;
}

// A refusal does not stop the pass: the remaining rows are still sent and nothing is undone.
// `report` may be empty, in which case refusals go unreported, but the tap number is retried all
// the same.
void ApplyBoardParameters(BoardIo& board, const ParameterSet& p, const std::function<void(const std::string&)>& report) {
  // Set by the first tap number row and used by the retry row further down the table, so these two
  // must keep their order.
  bool tapNumberRefused = false;
  for (const ApplyStep& step : kApplyOrder) {
    if (!step.when(p)) continue;
    const bool retry = step.id == kRetryTapNumber;
    // If the first write was accepted, the tap number is not sent again.
    if (retry && !tapNumberRefused) continue;
    // Both branches are given the type unsigned so that the marker's row can share this call with
    // the ordinary ones.
    const bool ok = board.SetInfo(retry ? unsigned{VRN_TAP_NUMBER} : step.id, step.value(p));
    // The row without a name only records its outcome. If the retry is refused as well, that row
    // does have a name, so the tap number is reported once and not twice.
    if (!step.name) tapNumberRefused = !ok;
    else if (!ok && report) report(step.name);
  }
}

// Overwrites the set's records field by field. Questions the board does not answer leave their
// fields as they were, so the result can mix new values with former ones.
void ReadBoardParameters(BoardIo& board, const ParameterSet& p) {
  for (const ReadStep& step : kReadOrder) {
    // A row skipped here keeps its former value: with the protect mode on, the shaft encoder's
    // minimum interval stays as the set had it.
    if (!step.when(p)) continue;
    int value = 0;
    // The store runs before the next row is looked at, which lets later conditions and conversions
    // rely on it.
    if (board.GetInfo(step.id, &value)) step.store(p, value);
  }
}

}  // namespace grabstudio
