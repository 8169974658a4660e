/*
 * Turns the board's settings into register words and writes them to the hardware. The free
 * functions compute pixel sizes, check the line layout, pack settings into words and build JPEG
 * quantiser tables without touching the board. The ClProgrammer routines write those words from
 * the settings they hold, so a changed setting takes effect when its routine runs.
 * ProgramGrabRegisters runs the routines in a fixed order before a grab and finishes with the
 * transfer sizes for the driver. A status of 1 means success, and CL_TRY returns any other status
 * at once, leaving earlier writes in place.
 */
#include "cl_program.h"

#include <cmath>

#include "cl_log.h"

namespace grabcore::cl {

namespace {
bool IsOneOf(int v, std::initializer_list<int> set) {
  for (int x : set)
    if (v == x) return true;
  return false;
}
// Types 1 and 3 have three channels, 2 and 4 have four. The types of a pair share tap codes and
// differ in kColourType, which ProgramGrabRegisters sets for 1 and 2.
bool ColourThree(int t) { return t == 1 || t == 3; }
bool ColourFour(int t) { return t == 2 || t == 4; }
}  // namespace

int ChannelsOfImageType(int type) {
  switch (type) {
    case 0: return 1;
    case 1: case 3: return 3;
    case 2: case 4: return 4;
    case 5: return 2;
    default: return 1;
  }
}

// The three values are bits per component, buffer bits per pixel and buffer bytes per pixel.
// FrameSizeBytes works from the bits and LayoutIsValid from the bytes, so both must be kept right
// when a depth is added.
PixelInfo DerivePixelInfo(const ClSettings& s) {
  PixelInfo p;
  const int d = s.pixelDepth;
  const bool four = ColourFour(s.imageType);
  switch (d) {
    case 8: p = {8, 8, 1}; break;
    case 10: case 12: case 14: case 16: p = {d, 16, 2}; break;
    // In extended mode 1 the two sizes differ on purpose of use: the frame size counts 32 bits per
    // pixel, while the line checks in LayoutIsValid count 3 bytes.
    case 24: p = s.rgbdExtendedMode == 1 ? PixelInfo{8, 32, 3} : PixelInfo{8, 24, 3}; break;
    case 32: p = {8, 32, 4}; break;
    // Three components of 10, 12 or 14 bits, each held in 16 bits of the buffer. Depth 36, for
    // example, gives 12 bits per component and 6 bytes per pixel.
    case 30: case 36: case 42: p = {d / 3, 48, 6}; break;
    case 40: p = {10, 64, 8}; break;
    // Depth 48 is ambiguous, so the image type decides: four components of 12 bits in 8 bytes, or
    // three of 16 bits in 6 bytes.
    case 48: p = four ? PixelInfo{12, 64, 8} : PixelInfo{16, 48, 6}; break;
    case 56: p = {14, 64, 8}; break;
    case 64: p = {16, 64, 8}; break;
    // Zero bytes per pixel marks an unsupported depth; LayoutIsValid rejects the layout on it.
    default: p = {8, 8, 0}; break;
  }
  return p;
}

uint64_t FrameSizeBytes(const ClSettings& s) {
  const PixelInfo p = DerivePixelInfo(s);
  // Widening to 64 bits before multiplying keeps large frames from wrapping at 4 GiB.
  int64_t size = static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(s.imageHeight)) *
                                      static_cast<uint32_t>(s.imageWidth) *
                                      static_cast<uint32_t>(p.bufferBitsPerPixel / 8));
  if (s.dataPackedTransfer == 1) {
    const int d = s.pixelDepth;
    // Packed transfer drops the unused bits of each 16-bit component: 10 of 16 bits is 5/8, 12 is
    // 6/8 and 14 is 7/8. Other depths get factor 0 and keep their size.
    int factor = (d == 10 || d == 30) ? 5 : (d == 12 || d == 36) ? 6 : (d == 14 || d == 42) ? 7 : 0;
    // Rounds up to whole bytes. A 640 x 480 frame of depth 10 takes 614400 bytes unpacked and
    // 614400 * 5 / 8 = 384000 packed.
    if (factor) size = (size * factor - 1) / 8 + 1;
  }
  return static_cast<uint64_t>(size);
}

// Checks whether a line of W bytes can be split over the taps in the chosen arrangement. The masks
// test selected low bits of W: W & 6 passes 24 but fails 26, because bit 1 is set. Any failed rule
// makes the whole layout invalid.
bool LayoutIsValid(const ClSettings& s) {
  const PixelInfo p = DerivePixelInfo(s);
  const int B = p.bufferBytesPerPixel;
  if (B == 0) return false;
  const uint32_t W = static_cast<uint32_t>(s.imageWidth) * B;
  const int T = s.imageType, n = s.tapNumber, a = s.tapArrangement, r = s.rgbdExtendedMode;
  const bool three = ColourThree(T);
  if (three && n == 2 && (a == 3 || a == 4) && (W & 6)) return false;
  // Extended mode 1 needs a three-channel type, a width that is a multiple of 128 and 3 bytes per
  // pixel, which only depth 24 gives.
  if (three && r == 1 && (s.imageWidth % 128 != 0 || B != 3)) return false;
  if (!three && r == 1) return false;
  if (three && n == 2 && a == 5 && (W & 14)) return false;
  if (three && n == 3 && W % 10 != 0) return false;
  // Colour types are done here; the tap rules below apply to image type 0 alone.
  if (T != 0) return true;
  if (n == 2 && (a == 3 || a == 4) && (W & 6)) return false;
  if (n == 2 && a == 5 && (W & 14)) return false;
  if (n == 3 && W % 3 != 0) return false;
  if (n == 4 && a == 3 && (W & 12)) return false;
  if (n == 4 && (a == 5 || a == 6) && (W & 6)) return false;
  if (n == 8 && a == 3 && (W & 24)) return false;
  if (n == 8 && a == 4 && (W & 6)) return false;
  if (n == 8 && a == 5 && (W & 12)) return false;
  // Counts whole groups of ten bytes, one byte per tap, and wants a multiple of four: W = 1280
  // gives 128 and passes, 1290 gives 129 and fails.
  if (n == 10 && a == 3 && ((W / 10) & 3)) return false;
  // Boards whose firmware version has 3 in bits 16 to 19 need a width that is a multiple of 128
  // for two taps, except in arrangement 1.
  if ((static_cast<uint32_t>(s.firmwareVersion) & 0xF0000) == 0x30000 && n == 2 && a != 1 &&
      s.imageWidth % 128 != 0)
    return false;
  // Above four taps a component may have at most 12 bits.
  if (n <= 4) return true;
  return p.bitsPerComponent <= 12;
}

// Converts a horizontal pixel count into the unit the offset and length registers take. With three
// taps, 3000 pixels become 1000 for type 0 and 9000 for a three-channel type. The division
// truncates, so offsets that are not multiples of 3 lose their remainder.
uint32_t LineLengthTransform(const ClSettings& s, uint32_t x) {
  if (ColourFour(s.imageType)) x *= 4;
  if (s.tapNumber == 3) {
    if (ColourThree(s.imageType)) x *= 3;
    else if (s.imageType == 0) x /= 3;
  }
  return x;
}

// Tap counts without a case of their own, 1 and 2 among them, get step 2.
int WidthStep(int tapNumber) {
  switch (tapNumber) {
    case 3: return 1;
    case 4: return 4;
    case 8: return 8;
    case 10: return 10;
    default: return 2;
  }
}

// Setting 0 means 1 MiB; any other value counts in steps of 4 MiB. The result is 32 bits wide, so
// the setting must stay below 1024.
uint32_t KernelBlock(const ClSettings& s) {
  return s.kernelBlockSize == 0 ? 0x100000u : static_cast<uint32_t>(s.kernelBlockSize) * 0x400000u;
}

// Packs taps, arrangement, component depth, scan type and trigger mode into one word by adding
// fields that occupy separate bits. Two taps, type 0, arrangement 3, 10 bits and scan type 0 give
// 2 + 0x20 + 0x100 + 0x1000 = 0x1122. It also reports through largeFrame, which may be null,
// whether the frame exceeds one kernel block.
uint32_t PixelFormatWord(const ClSettings& s, const ClLayout& layout, bool* largeFrame) {
  const int n = s.tapNumber, T = s.imageType;
  uint32_t code = 0;
  switch (n) {
    case 1: code = ColourThree(T) ? 3 : ColourFour(T) ? 4 : 1; break;
    case 2: code = ColourThree(T) ? 5 : ColourFour(T) ? 6 : 2; break;
    case 3: code = T == 0 ? 3 : 7; break;
    case 4: code = 4; break;
    case 8: code = 6; break;
    case 10: code = 7; break;
    default: code = 0; break;
  }
  // Subtracting 1 before masking yields (arrangement - 1) * 16: arrangement 1 gives 15 & 0xFF0 = 0
  // and arrangement 3 gives 47 & 0xFF0 = 0x20. Arrangements therefore count from 1.
  code += (static_cast<uint32_t>(s.tapArrangement) * 16 - 1) & 0xFF0;
  switch (DerivePixelInfo(s).bitsPerComponent) {
    case 10: code += 0x100; break;
    case 12: code += 0x200; break;
    case 14: code += 0x300; break;
    case 16: code += 0x700; break;
    default: break;
  }
  const uint64_t frameBytes = uint64_t(layout.width) * layout.height * layout.bytesPerPixel;
  bool large = false;
  if (s.scanType == 0) {
    code += 0x1000;
    // Only scan type 0 can be large; for other scan types the flag stays false whatever the frame
    // size.
    large = frameBytes > KernelBlock(s);
  }
  if (s.boardTriggerMode == 1) code += 0x10000;
  if (largeFrame) *largeFrame = large;
  return code;
}

uint32_t ControlSourceWord(const ClSettings& s) {
  uint32_t w = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = s.ccSource[i];
    const uint32_t code = (v >= 1 && v <= 10) ? static_cast<uint32_t>(v - 1) : 2u;
    w |= code << (4 * i);
  }
  return w;
}

// Bit 4 is set when no board, integration or strobe trigger takes its input from the sync sources.
// The four input modes follow from bit 8, weighted 1, 2, 4 and 8, so each has its own bit as long
// as it is 0 or 1. Source 1 with modes 1, 0, 1, 0 and no sync source gives 1 + 16 + 0x500 = 0x511.
uint32_t TriggerWord(const ClSettings& s) {
  const bool syncUsed = IsOneOf(s.boardTriggerSource, {3, 4}) ||
                        IsOneOf(s.integrationTriggerSource, {7, 8}) ||
                        IsOneOf(s.strobeTriggerSource, {7, 8});
  uint32_t w = static_cast<uint32_t>(s.boardTriggerSource) + (syncUsed ? 0 : 16);
  const uint32_t modes = (s.generalInputTriggerMode[0] & 15) + 2 * (s.generalInputTriggerMode[1] & 15) +
                         4 * (s.boardSyncTriggerMode[0] & 15) + 8 * (s.boardSyncTriggerMode[1] & 15);
  return w + modes * 256;
}

// The pulse drop fills the low 16 bits, the channel starts at bit 16 and the factor at bit 17.
// Drop 5, factor 2 and channel 1 give 0x50005.
uint32_t ShaftEncoderWord(const ClSettings& s) {
  return static_cast<uint32_t>(s.shaftEncoder1PulseDrop) +
         static_cast<uint32_t>(s.shaftEncoderMultiplyFactor) * 0x20000 +
         static_cast<uint32_t>(s.shaftEncoderChannel & 15) * 0x10000;
}

// The register code is the source's position in the list plus one, and 0 for a source not listed,
// so the order of kSources must not change. Source 7 with the first polarity 1 and method 3 gives
// 4 + 16 + 0x300 = 0x314.
uint32_t IntegrationWord(const ClSettings& s) {
  static constexpr int kSources[] = {1, 2, 5, 7, 8, 9};
  uint32_t code = 0;
  for (uint32_t i = 0; i < 6; ++i)
    if (s.integrationTriggerSource == kSources[i]) code = i + 1;
  return code + (s.integrationPolarity[0] == 1 ? 16 : 0) + (s.integrationPolarity[1] == 1 ? 32 : 0) +
         static_cast<uint32_t>(s.integrationMethod & 255) * 256;
}

// Built like IntegrationWord but with a longer source list and a single polarity bit; source 10
// becomes code 7.
uint32_t StrobeWord(const ClSettings& s) {
  static constexpr int kSources[] = {1, 2, 5, 7, 8, 9, 10, 11};
  uint32_t code = 0;
  for (uint32_t i = 0; i < 8; ++i)
    if (s.strobeTriggerSource == kSources[i]) code = i + 1;
  return code + (s.strobePolarity == 1 ? 16 : 0) + static_cast<uint32_t>(s.strobeMethod & 255) * 256;
}

// The polarity bits are inverted here: polarity 0 sets the bit, while in the integration and
// strobe words polarity 1 does.
uint32_t GeneralOutputWord(const ClSettings& s) {
  return static_cast<uint32_t>(s.generalOutputSource[0]) +
         static_cast<uint32_t>(s.generalOutputSource[1]) * 16 +
         (s.generalOutputPolarity[0] == 0 ? 256 : 0) + (s.generalOutputPolarity[1] == 0 ? 512 : 0);
}

// One nibble per sync output: a three-bit source code, with bit 3 added when the output has a
// source and no trigger or camera control line uses the matching sync input. With no such use,
// source 2 on output 0 gives 1 | 8 = 9, and source 0 on output 1 gives 7, together 0x79.
uint32_t SyncOutputWord(const ClSettings& s) {
  uint32_t w = 0;
  for (int o = 0; o < 2; ++o) {
    const int src = s.boardSyncOutputSource[o];
    // Source 9 has to be listed: (9 - 1) & 7 would be 0, the code of source 1.
    const uint32_t code = IsOneOf(src, {0, 8, 9}) ? 7u : static_cast<uint32_t>(src - 1) & 7;
    // The same sync line has a different number in each setting, and output 1 uses the next number
    // up in all three.
    const int boardSrc = o == 0 ? 3 : 4, intSrc = o == 0 ? 7 : 8, ccSrc = o == 0 ? 8 : 9;
    bool inUse = s.boardTriggerSource == boardSrc || s.integrationTriggerSource == intSrc ||
                 s.strobeTriggerSource == intSrc;
    for (int c : s.ccSource) inUse = inUse || c == ccSrc;
    const uint32_t nibble = code | ((src != 0 && !inUse) ? 8u : 0u);
    w |= nibble << (4 * o);
  }
  return w;
}

// The minimum width in ticks shares the word with the polarity in bit 31, so the tick count must
// stay below 2^31.
uint32_t InputWord(const ClSettings& s, int input) {
  uint32_t w = NsTicks(s.generalInputMinWidth[input]);
  if (s.generalInputPolarity[input] == 1) w |= 0x80000000u;
  return w;
}

uint32_t DirectionWord(const ClSettings& s) {
  return static_cast<uint32_t>(s.shaftEncoder1ValidDirection & 3) +
         (s.shaftEncoder1ReverseCompensation == 1 ? 16 : 0);
}

// Chooses the trigger count used in software trigger sync mode. For scan type 0 and a height of
// 1000, a set count below 100 gives 1, 100 to 999 gives 0, and 1000 or more gives 1000.
uint32_t SoftwareTriggerDerivedCount(const ClSettings& s) {
  if (s.scanType == 1) return 1;
  const int n = s.softwareTriggerCount, h = s.imageHeight;
  if (n < h / 10) return 1;
  if (n >= h) return static_cast<uint32_t>(h);
  return 0;
}

// ---------------------------------------------------------------------------
// JPEG quantisation.

namespace {
// Quantisation tables of the JPEG baseline (luminance, chrominance), in
// natural row order.
constexpr uint8_t kLuma[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint8_t kChroma[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Zig-zag position k -> natural index (row * 8 + column).
constexpr uint8_t kZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

double Aan(int i) { return i == 0 ? 1.0 : std::sqrt(2.0) * std::cos(i * M_PI / 16); }

// Fills 64 pairs in zig-zag order, the order they are later written to the board. Each pair holds
// the quantiser q and a multiplier close to S / q, so multiplying replaces division. At scale 1
// the first luminance entry has S = 1024, q = 16 and multiplier 64.
void BuildTable(const uint8_t* base, double scale, JpegTable* out) {
  for (int k = 0; k < 64; ++k) {
    const int natural = kZigZag[k];
    const int u = natural / 8, v = natural % 8;
    const double S = std::round(1024.0 / (Aan(u) * Aan(v)));
    uint32_t q = static_cast<uint32_t>(base[natural] * scale + 0.5);
    // A quantiser of 0 would divide by zero below, and quality 100 gives scale 0, so this clamp is
    // reached in normal use. The upper limit keeps q within a byte.
    if (q == 0) q = 1;
    if (q >= 256) q = 255;
    uint32_t m = static_cast<uint32_t>(S / q + 0.5);
    // The multiplier may not exceed 4095, so q is raised until it fits. For row 7, column 7 at
    // quality 100, S = 13452 and q = 1 is too small; q becomes 4 and the multiplier 3363. Both
    // values must change together to stay a matching pair.
    if (m > 4095) {
      q = static_cast<uint32_t>(std::ceil(S / 4095));
      m = static_cast<uint32_t>(S / q + 0.5);
    }
    (*out)[k] = {q, m};
  }
}
}  // namespace

// Quality 50 uses the base tables as they are, 25 doubles them and 75 halves them. Zero is raised
// to 1 to avoid dividing by zero; JpegCheck does not look at the quality while compression is off,
// yet the tables are still built.
void JpegTables(int quality, JpegTable* luma, JpegTable* chroma) {
  uint32_t q = static_cast<uint32_t>(quality);
  if (q == 0) q = 1;
  const double scale = q > 50 ? 2.0 - q / 50.0 : 50.0 / q;
  BuildTable(kLuma, scale, luma);
  BuildTable(kChroma, scale, chroma);
}

// ---------------------------------------------------------------------------
// Routines.

#define CL_TRY(expr)            \
  do {                          \
    int st_ = (expr);           \
    if (st_ != 1) return st_;   \
  } while (0)

// The large-frame flag is set while the word is computed, before the write, and decides the
// transfer sizes in ProgramGrabRegisters.
int ClProgrammer::ApplyPixelFormat(const ClLayout& layout, bool* largeFrame) {
  return W(reg::kPixelFormat, PixelFormatWord(s_, layout, largeFrame));
}
int ClProgrammer::ApplyControlSource() { return W(reg::kControlSource, ControlSourceWord(s_)); }
int ClProgrammer::ApplyTrigger() { return W(reg::kTrigger, TriggerWord(s_)); }
int ClProgrammer::ApplyShaftEncoder() { return W(reg::kShaftEncoder, ShaftEncoderWord(s_)); }
int ClProgrammer::ApplyIntegration() { return W(reg::kIntegration, IntegrationWord(s_)); }
// Integration method 3 writes zero to all four parameter registers, which lie 4 apart, instead of
// the stored times.
int ClProgrammer::ApplyIntegrationParams() {
  for (int i = 0; i < 4; ++i)
    CL_TRY(W(reg::kIntegrationParam1 + 4 * i, s_.integrationMethod == 3 ? 0 : Ticks(s_.integrationParam[i])));
  return 1;
}
int ClProgrammer::ApplyStrobe() { return W(reg::kStrobe, StrobeWord(s_)); }
int ClProgrammer::ApplyGeneralOutput() { return W(reg::kGeneralOutput, GeneralOutputWord(s_)); }
int ClProgrammer::ApplySyncOutput() { return W(reg::kSyncOutput, SyncOutputWord(s_)); }
int ClProgrammer::ApplyInput(int input) {
  return W(input == 0 ? reg::kGeneralInput1 : reg::kGeneralInput2, InputWord(s_, input));
}
int ClProgrammer::ApplyDirection() { return W(reg::kDirection, DirectionWord(s_)); }

// In sync mode the stored period and count are ignored: the period becomes the width plus 5, added
// before the conversion to ticks, and the count is derived from the image height.
int ClProgrammer::ApplySoftwareTrigger() {
  if (s_.softwareTriggerSyncMode) {
    CL_TRY(W(reg::kSoftwareTriggerPeriod, Ticks(s_.softwareTriggerWidth + 5)));
    return W(reg::kSoftwareTriggerCount, SoftwareTriggerDerivedCount(s_));
  }
  CL_TRY(W(reg::kSoftwareTriggerPeriod, Ticks(s_.softwareTriggerPeriod)));
  return W(reg::kSoftwareTriggerCount, static_cast<uint32_t>(s_.softwareTriggerCount));
}

// Writes the lines per trigger as whole units plus leftover lines. Height 1000 with unit 300 and
// trigger mode 0 gives 3 units and 100 lines, so the first word is 0x640003 and the second,
// holding the units above 16 bits, is 0.
int ClProgrammer::ApplyHeight(const ClLayout& layout) {
  // This changes the stored setting, not a copy: 0 frames would otherwise program a height of zero
  // lines whenever a trigger mode is on.
  if (s_.framesPerTrigger == 0) s_.framesPerTrigger = 1;
  const uint64_t lines =
      uint64_t(layout.height) * (s_.boardTriggerMode != 0 ? uint32_t(s_.framesPerTrigger) : 1u);
  const uint64_t unit = layout.unitHeight ? layout.unitHeight : 1;
  const uint64_t units = lines / unit, rest = lines % unit;
  const uint32_t v1 = static_cast<uint32_t>(rest * 65536 + (units & 0xFFFF));
  const uint32_t v2 = static_cast<uint32_t>(units / 65536);
  ClLog(LogLevel::kInfo, "ZunBoardCLPCIe", __LINE__,
        "ZunBoardCLPCIe => set image height: {} unit: {} frames: {} value: 0x{:#x}, value2: 0x{:#x}",
        layout.height, layout.unitHeight, s_.framesPerTrigger, v1, v2);
  W(reg::kHeightUnits, v1);
  return W(reg::kHeightUnitsHigh, v2);
}

// Converts both times at 88000 ticks per unit and spreads each over 36 bits: 32 in its own
// register and 4 in a shared one. 780903 is the largest value whose product stays below 2^36.
// Out-of-range or negative values return 4 before anything is written.
int ClProgrammer::ApplyWatchdog() {
  if (s_.watchdogTimeout > 780903 || s_.watchdogOutputTime > 780903 || s_.watchdogTimeout < 0 ||
      s_.watchdogOutputTime < 0)
    return 4;
  const uint64_t t = uint64_t(s_.watchdogTimeout) * 88000, o = uint64_t(s_.watchdogOutputTime) * 88000;
  CL_TRY(W(reg::kWatchdogTimeout, static_cast<uint32_t>(t)));
  CL_TRY(W(reg::kWatchdogOutputTime, static_cast<uint32_t>(o)));
  // Holds the top four bits of both times, timeout in the upper nibble. A timeout of 100000 is
  // 8800000000 ticks, so its nibble is 2.
  return W(reg::kWatchdogHigh, static_cast<uint32_t>(((t >> 32) & 15) * 16 + ((o >> 32) & 15)));
}

// Checks whether the current settings and layout can be compressed, logging the first rule that
// fails. With enable 0 it accepts everything, so other settings are not validated then.
bool ClProgrammer::JpegCheck(int enable, const ClLayout& layout) {
  if (enable == 0) return true;
  const char* tag = "ZunBoardCLPCIe";
  if ((s_.imageWidth + s_.imageRoiOffsetX) % 16 != 0) {
    ClLog(LogLevel::kWarn, tag, __LINE__, "ZunBoardCLPCIe => fail to check JPEG config, width: {}-{}.",
          s_.imageWidth, s_.imageRoiOffsetX);
    return false;
  }
  if (layout.unitHeight % 8 != 0 || layout.height % 8 != 0) {
    ClLog(LogLevel::kWarn, tag, __LINE__, "ZunBoardCLPCIe => fail to check JPEG config, height: {}-{}.",
          layout.unitHeight, layout.height);
    return false;
  }
  if (s_.pixelDepth != 8 && s_.pixelDepth != 24) {
    ClLog(LogLevel::kWarn, tag, __LINE__, "ZunBoardCLPCIe => fail to check JPEG config, pixel depth: {}.",
          s_.pixelDepth);
    return false;
  }
  if (s_.imageType != 0 && s_.imageType != 1) {
    ClLog(LogLevel::kWarn, tag, __LINE__, "ZunBoardCLPCIe => fail to check JPEG config, image type: {}.",
          s_.imageType);
    return false;
  }
  // JPEG stores the image height in 16 bits.
  if (s_.imageHeight > 65535) {
    ClLog(LogLevel::kWarn, tag, __LINE__, "ZunBoardCLPCIe => fail to check JPEG config, image height: {}.",
          s_.imageHeight);
    return false;
  }
  if (s_.jpegCompressQuality < 1 || s_.jpegCompressQuality > 100) {
    ClLog(LogLevel::kWarn, tag, __LINE__, "ZunBoardCLPCIe => fail to check JPEG config, image quality: {}.",
          s_.jpegCompressQuality);
    return false;
  }
  // The firmware is checked for enable value 1 alone. The version starts at 0, so a read that
  // leaves it untouched is rejected as unsupported.
  if (enable == 1) {
    uint32_t version = 0;
    hw_.ReadReg(reg::kFirmwareVersion, &version);
    if (((version >> 16) & 0xF) != 0xA) {
      ClLog(LogLevel::kWarn, tag, __LINE__,
            "ZunBoardCLPCIe => fail to check JPEG config, firmware not support: {:#x}.", version);
      return false;
    }
  }
  return true;
}

// The check comes first, so a rejected configuration returns 4 with no JPEG register changed. The
// tables are loaded even when compression is off.
int ClProgrammer::ApplyJpegTables(const ClLayout& layout) {
  if (!JpegCheck(s_.jpegCompressEnable, layout)) return 4;
  CL_TRY(W(reg::kJpegEnable, static_cast<uint32_t>(s_.jpegCompressEnable)));
  uint32_t version = 0;
  hw_.ReadReg(reg::kFirmwareVersion, &version);
  // The wait depends on the firmware, not on whether compression is enabled, so it adds 25 ms to
  // each call on such boards.
  if (((version >> 16) & 0xF) == 0xA) {
    ClLog(LogLevel::kInfo, "ZunBoardCLPCIe", __LINE__, "ZunBoardCLPCIe => sleep for JPEG compress.");
    hw_.SleepMs(25);
  }
  JpegTable luma, chroma;
  JpegTables(s_.jpegCompressQuality, &luma, &chroma);
  // Pulses the load register before the entries follow.
  W(reg::kJpegTableLoad, 1);
  hw_.DelayUs(5);
  W(reg::kJpegTableLoad, 0);
  // Each entry goes to the same two registers, so its place in the table is given only by the
  // order of the writes. Keep the zig-zag order and the quantiser before its multiplier.
  for (const auto& c : luma) {
    W(reg::kJpegLumaQuantiser, c.quantiser);
    W(reg::kJpegLumaMultiplier, c.multiplier);
  }
  for (const auto& c : chroma) {
    W(reg::kJpegChromaQuantiser, c.quantiser);
    W(reg::kJpegChromaMultiplier, c.multiplier);
  }
  W(reg::kJpegMono, s_.imageType == 0 ? 1 : 0);
  return 1;
}

// Programs the board for a grab from the settings and the given layout, stopping at the first
// checked write that fails. lineEvents must hold the smaller of lineEventCount and 128 entries,
// and the count must not be negative.
int ClProgrammer::ProgramGrabRegisters(const ClLayout& layout, const uint32_t* lineEvents,
                                       int lineEventCount) {
  CL_TRY(W(reg::kGrabReset, 0));
  CL_TRY(W(reg::kResetWord, 9));
  CL_TRY(W(reg::kLineValidFilter, static_cast<uint32_t>(s_.lineValidFilter)));
  // When checkFrameValid is 1 the configured timeout factor is replaced by a fixed 5.
  CL_TRY(W(reg::kLineTimeout, s_.checkFrameValid == 1 ? 5u : static_cast<uint32_t>(s_.externalLineTimeoutFactor)));
  CL_TRY(W(reg::kOffsetX, LineLengthTransform(s_, static_cast<uint32_t>(s_.imageOffsetX))));
  CL_TRY(W(reg::kRoiOffsetX, LineLengthTransform(s_, static_cast<uint32_t>(s_.imageRoiOffsetX))));
  // The length covers the region offset as well as the image width, and the sum is converted as
  // one value.
  CL_TRY(W(reg::kLineLength, LineLengthTransform(s_, static_cast<uint32_t>(s_.imageWidth + s_.imageRoiOffsetX))));
  CL_TRY(W(reg::kUnitHeight, layout.unitHeight));
  bool large = false;
  CL_TRY(ApplyPixelFormat(layout, &large));
  CL_TRY(W(reg::kColourType, (s_.imageType == 1 || s_.imageType == 2) ? 1 : 0));
  CL_TRY(W(reg::kThreeTapColour, (s_.imageType == 3 && s_.tapNumber == 3) ? 1 : 0));
  CL_TRY(W(reg::kLineEventReset, 0));
  const uint32_t unit = layout.unitHeight ? layout.unitHeight : 1;
  int count = lineEventCount < 128 ? lineEventCount : 128;
  for (int i = 0; i < count; ++i)
    CL_TRY(W(reg::kLineEvent, lineEvents[i] % unit + (lineEvents[i] / unit) * 65536));
  // Pads the list so that 128 entries are written however few events there are.
  for (int i = count; i < 128; ++i) CL_TRY(W(reg::kLineEvent, 0xFFFFFFFFu));
  CL_TRY(ApplyInput(0));
  CL_TRY(ApplyInput(1));
  CL_TRY(ApplyHeight(layout));
  CL_TRY(W(reg::kTriggerPeriod, TriggerPeriodTicks(s_.internalTriggerFrequency)));
  CL_TRY(ApplyTrigger());
  CL_TRY(ApplyShaftEncoder());
  CL_TRY(W(reg::kQuadSource, static_cast<uint32_t>(s_.shaftEncoderQuadFrequencySourceType & 1)));
  CL_TRY(ApplyIntegration());
  CL_TRY(ApplyIntegrationParams());
  CL_TRY(ApplyStrobe());
  CL_TRY(W(reg::kStrobeParam1, Ticks(s_.strobeParam[0])));
  CL_TRY(W(reg::kStrobeParam1 + 4, Ticks(s_.strobeParam[1])));
  CL_TRY(ApplyGeneralOutput());
  CL_TRY(ApplySyncOutput());
  CL_TRY(ApplyControlSource());
  CL_TRY(W(reg::kSoftwareTriggerWidth, Ticks(s_.softwareTriggerWidth)));
  CL_TRY(W(reg::kSoftwareTriggerDelay, Ticks(s_.softwareTriggerDelay)));
  CL_TRY(W(reg::kSoftwareTriggerPolarity, static_cast<uint32_t>(s_.softwareTriggerPolarity)));
  CL_TRY(ApplySoftwareTrigger());
  // The register takes the opposite sense of the setting: 0 writes 1.
  CL_TRY(W(reg::kFrameValidCheck, s_.checkFrameValid == 0 ? 1 : 0));
  CL_TRY(W(reg::kHardwareTriggerDelay1, Ticks(s_.hardwareTriggerInputDelay[0])));
  CL_TRY(W(reg::kHardwareTriggerDelay1 + 4, Ticks(s_.hardwareTriggerInputDelay[1])));
  CL_TRY(W(reg::kHardwareTriggerDelayMode, static_cast<uint32_t>(s_.hardwareTriggerDelayMode)));
  CL_TRY(W(reg::kHardwareTriggerDelayLines1, static_cast<uint32_t>(s_.hardwareTriggerDelayLines[0])));
  CL_TRY(W(reg::kHardwareTriggerDelayLines1 + 4, static_cast<uint32_t>(s_.hardwareTriggerDelayLines[1])));
  uint32_t minWidth = NsTicks(s_.shaftEncoder1MinWidth);
  // A width that comes to zero ticks is raised to 1.
  CL_TRY(W(reg::kShaftEncoderMinWidth, minWidth ? minWidth : 1));
  CL_TRY(ApplyDirection());
  CL_TRY(W(reg::kReverseCompensationLimit, static_cast<uint32_t>(s_.shaftEncoder1ReverseCompensationLimit)));
  CL_TRY(W(reg::kClockDutyType, static_cast<uint32_t>(s_.shaftEncoder1ClockDutyType)));
  // Scales by 88 / 1000 in integers, multiplying first to keep precision: 500 gives 44, and
  // anything below 12 gives 0.
  CL_TRY(W(reg::kClockDutyWidth, static_cast<uint32_t>(s_.shaftEncoder1ClockDutyWidth) * 88u / 1000u));
  CL_TRY(W(reg::kValidColumn, static_cast<uint32_t>(s_.validColumn)));
  CL_TRY(W(reg::kSignalEnhance, static_cast<uint32_t>(s_.signalEnhanceMode)));
  CL_TRY(W(reg::kLongDistance, static_cast<uint32_t>(s_.longDistanceTransmission)));
  CL_TRY(ApplyJpegTables(layout));
  const uint64_t frameBytes = uint64_t(layout.width) * layout.height * layout.bytesPerPixel;
  const uint64_t lineBytes = uint64_t(layout.width) * layout.bytesPerPixel;
  // A large frame is transferred one unit at a time, any other frame in one piece. With 4096-byte
  // lines, 10000 lines and unit 256, each transfer is 1048576 bytes.
  const uint64_t transferSize = large ? uint64_t(unit) * lineBytes : frameBytes;
  CL_TRY(hw_.SetItem(item::kFitsInBlock, large ? 0 : 1));
  CL_TRY(hw_.SetItem(item::kTransferSize, transferSize));
  CL_TRY(hw_.SetItem(item::kTriggerMode, static_cast<uint64_t>(s_.boardTriggerMode)));
  if (large) {
    const uint64_t rest = layout.height % unit;
    // Size of the last, possibly shorter unit plus one line. For 10000 lines and unit 256, 16
    // lines remain, giving 17 lines. When the height divides evenly the rest is 0 and a full unit
    // is meant.
    CL_TRY(hw_.SetItem(item::kLastLines, lineBytes * ((rest ? rest : unit) + 1)));
  }
  CL_TRY(hw_.SetItem(item::kLineBytes, lineBytes));
  // With compression on, the threshold is the frame size capped at 128 MiB; otherwise it equals
  // the transfer size.
  uint64_t low = s_.jpegCompressEnable ? (frameBytes < 0x8000000 ? frameBytes : 0x8000000) : transferSize;
  ClLog(LogLevel::kInfo, "ZunBoardCLPCIe", __LINE__, "ZunBoardCLPCIe => set threshold low as: {}.", low);
  CL_TRY(hw_.SetItem(item::kLowWater, low));
  // A watchdog value out of range is found only here, after the registers and transfer sizes above
  // have been written.
  CL_TRY(ApplyWatchdog());
  return W(reg::kRgbdMode, static_cast<uint32_t>(s_.rgbdExtendedMode));
}

}  // namespace grabcore::cl
