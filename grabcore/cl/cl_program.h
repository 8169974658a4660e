// Register programming of the Camera Link board: the register map, the words
// composed from the settings record, the derived image values and the
// routines that write them. Everything here reaches the board through a
// ClHardware, so the same code runs against the device layer and in tests.
#pragma once

#include <array>
#include <cstdint>

#include "cl_settings.h"

namespace grabcore::cl {

// Byte offsets of the board's 32-bit registers in its register window.
// Register values of times and of the internal trigger period, in ticks of
// the 88 MHz board clock: a value beyond the register saturates, and one
// below 0 (or not a number) gives 0.
inline uint32_t ClockTicks(double ticks) {
  if (!(ticks > 0)) return 0;
  return ticks >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ticks);
}
inline uint32_t Ticks(double us) { return ClockTicks(us * 88); }
inline uint32_t NsTicks(double ns) { return ClockTicks(ns * 88 / 1000); }
inline uint32_t TriggerPeriodTicks(double hz) { return hz > 0 ? ClockTicks(88000000.0 / hz) : 0xFFFFFFFFu; }

namespace reg {
enum : uint32_t {
  kResetWord = 8,
  kFirmwareVersion = 12,
  kLineValidFilter = 16,
  kLineTimeout = 20,
  kDmaReset = 24,
  kDmaAddressHigh = 28,  // also read: serial number
  kDmaAddressLow = 32,
  kTransferEnable = 0x34,
  kLineLength = 40,
  kUnitHeight = 44,
  kPixelFormat = 48,
  kGrabReset = 52,
  kOffsetX = 56,
  kGeneralInput1 = 60,
  kLineEventReset = 64,
  kLineEvent = 68,
  kHeightUnits = 72,
  kTriggerPeriod = 76,
  kTrigger = 80,
  kShaftEncoder = 84,
  kIntegration = 88,
  kIntegrationParam1 = 92,  // 92, 96, 100, 104
  kStrobe = 108,
  kStrobeParam1 = 112,  // 112, 116
  kGeneralInput2 = 120,
  kColourType = 124,
  kGeneralOutput = 128,
  kSyncOutput = 132,
  kControlSource = 136,
  kHeightUnitsHigh = 140,
  kSoftwareTriggerFire = 160,
  kSoftwareTriggerWidth = 164,
  kSoftwareTriggerPeriod = 168,
  kSoftwareTriggerCount = 172,
  kSoftwareTriggerDelay = 176,
  kSoftwareTriggerPolarity = 180,
  kHardwareTriggerDelay1 = 184,  // 184, 188
  kCameraStatus = 220,           // low byte status, bits 8..23 pixel clock
  kQuadSource = 236,
  kTriggerIgnoredEnable = 244,
  kTriggerCountEnable = 248,
  kFrameValidCheck = 252,  // read: frame start / end trigger counts
  kInterruptCounts = 0x104,  // also written: transform(ROI offset X)
  kRoiOffsetX = 260,
  kChannelEnable = 264,
  kChannelPolarity = 268,  // read: edge count of channel 0; 268 + 8 c
  kShaftEncoderMinWidth = 276,
  kDirection = 280,
  kClockDutyWidth = 284,
  kClockDutyType = 288,
  kValidColumn = 292,
  kWatchdogReset = 296,
  kHardwareTriggerDelayMode = 300,
  kHardwareTriggerDelayLines1 = 304,  // 304, 308
  kReverseCompensationLimit = 316,
  kSignalEnhance = 320,
  kWatchdogRun = 324,
  kWatchdogTimeout = 328,
  kWatchdogOutputTime = 332,
  kWatchdogHigh = 336,
  kThreeTapColour = 340,
  kPcieDelay = 364,
  kJpegMono = 368,
  kJpegEnable = 372,  // read: temperature
  kJpegTableLoad = 376,
  kJpegLumaMultiplier = 380,
  kJpegChromaMultiplier = 384,
  kJpegLumaQuantiser = 388,
  kJpegChromaQuantiser = 392,
  kLongDistance = 400,
  kAutoWindow = 440,
  kLongCableStatus = 460,
  kRgbdMode = 500,
};
constexpr uint32_t EdgeCounter(unsigned channel) { return 268 + 8 * channel; }
}  // namespace reg

// Driver transfer items sent with the transfer-control request.
namespace item {
enum : uint32_t {
  kLostFrames = 11,
  kFitsInBlock = 12,
  kTransferSize = 13,
  kBytesWaiting = 14,
  kDropRest = 15,
  kReleasePending = 16,
  kLinkStatus = 17,
  kTriggerMode = 18,
  kCleared19 = 19,
  kFramePeriod = 20,
  kLastLines = 22,
  kHeaderWord28 = 24,
  kLineBytes = 25,
  kMissedTransfers = 26,
  kPixelClock = 27,
  kFrameId = 28,
  kLowWater = 34,
  kAccessDelay = 35,
  kDriverVersion = 36,
  kChannelBase = 4096,
};
}  // namespace item

// What the programming code needs of the board: register and driver access,
// answering the device layer's statuses.
class ClHardware {
 public:
  virtual ~ClHardware() = default;
  virtual int WriteReg(uint32_t offset, uint32_t value) = 0;
  virtual int ReadReg(uint32_t offset, uint32_t* value) = 0;
  virtual int SetItem(uint32_t item, uint64_t value) = 0;
  virtual int QueryItem(uint32_t item, uint64_t* value) = 0;
  virtual void DelayUs(int microseconds) = 0;
  virtual void SleepMs(int milliseconds) = 0;
};

// The current buffer layout (width, height and bytes per pixel of a buffer,
// lines per DMA unit).
struct ClLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t bytesPerPixel = 0;
  uint32_t unitHeight = 1;
};

// Derived image values.
struct PixelInfo {
  int bitsPerComponent = 8;
  int bufferBitsPerPixel = 8;
  int bufferBytesPerPixel = 0;
};
PixelInfo DerivePixelInfo(const ClSettings& s);
int ChannelsOfImageType(int type);
uint64_t FrameSizeBytes(const ClSettings& s);
bool LayoutIsValid(const ClSettings& s);
uint32_t LineLengthTransform(const ClSettings& s, uint32_t x);
int WidthStep(int tapNumber);
uint32_t KernelBlock(const ClSettings& s);  // bytes of one kernel DMA block

// Register words.
uint32_t PixelFormatWord(const ClSettings& s, const ClLayout& layout, bool* largeFrame);
uint32_t ControlSourceWord(const ClSettings& s);
uint32_t TriggerWord(const ClSettings& s);
uint32_t ShaftEncoderWord(const ClSettings& s);
uint32_t IntegrationWord(const ClSettings& s);
uint32_t StrobeWord(const ClSettings& s);
uint32_t GeneralOutputWord(const ClSettings& s);
uint32_t SyncOutputWord(const ClSettings& s);
uint32_t InputWord(const ClSettings& s, int input);  // input 0 or 1
uint32_t DirectionWord(const ClSettings& s);
uint32_t SoftwareTriggerDerivedCount(const ClSettings& s);

// One coefficient pair of the JPEG quantisation programming.
struct JpegCoefficient {
  uint32_t quantiser;
  uint32_t multiplier;
};
using JpegTable = std::array<JpegCoefficient, 64>;
// Tables for a quality; quality 0 is taken as 1 (the scale is defined for 1
// to 100 and 50 / 0 would divide by zero).
void JpegTables(int quality, JpegTable* luma, JpegTable* chroma);

// The routines: each writes its registers and answers the first failing
// status, or 1.
class ClProgrammer {
 public:
  ClProgrammer(ClSettings& settings, ClHardware& hw) : s_(settings), hw_(hw) {}

  int ApplyPixelFormat(const ClLayout& layout, bool* largeFrame);
  int ApplyControlSource();
  int ApplyTrigger();
  int ApplyShaftEncoder();
  int ApplyIntegration();
  int ApplyIntegrationParams();
  int ApplyStrobe();
  int ApplyGeneralOutput();
  int ApplySyncOutput();
  int ApplyInput(int input);
  int ApplySoftwareTrigger();
  int ApplyDirection();
  int ApplyHeight(const ClLayout& layout);
  int ApplyWatchdog();
  // JPEG: the check logs why it refuses; the table routine programs the
  // quantisers and the enable.
  bool JpegCheck(int enable, const ClLayout& layout);
  int ApplyJpegTables(const ClLayout& layout);
  // The full register set at grab start. lineEvents are the registered
  // line-class numbers in ascending order.
  int ProgramGrabRegisters(const ClLayout& layout, const uint32_t* lineEvents, int lineEventCount);

 private:
  int W(uint32_t offset, uint32_t value) { return hw_.WriteReg(offset, value); }
  ClSettings& s_;
  ClHardware& hw_;
};

constexpr uint32_t kDriverVersion = 20240119;
constexpr uint32_t kBlockStride = 0x100080;  // one MiB of data plus its header

}  // namespace grabcore::cl
