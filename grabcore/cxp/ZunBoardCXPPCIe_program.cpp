// Register programming of a CoaXPress board: the writers that turn groups of
// settings into board registers, the image-geometry check and the register
// set written at every grab start.
#include <algorithm>
#include <cmath>

#include "cl_program.h"
#include "ZunBoardCXPPCIe.h"

namespace zun_cxp {

namespace {

// Settings flow one way here: each writer packs fields from S() into words, and Write sends them
// to an address that is fixed or formed by PortReg or CamReg for the port or camera.
// WriteGrabRegisters runs the writers in sequence. Status 1 means success, and any other value
// makes this macro return from the enclosing method at once, so registers written before a failure
// keep their new values. Two writers also correct the stored settings: WriteLineTriggerFrequency
// and WriteInputTypes.
#define CXP_TRY(expr)          \
  do {                         \
    int st_ = (expr);          \
    if (st_ != 1) return st_;  \
  } while (0)

struct CodeRow {
  int32_t value;
  uint32_t code;
};

// Looks a setting up in a code table; `fallback` when it is not listed.
template <size_t N>
uint32_t CodeOf(const CodeRow (&table)[N], int32_t value, uint32_t fallback = 0) {
  for (const CodeRow& r : table)
    if (r.value == value) return r.code;
  return fallback;
}

// Source 0 is not listed and gets code 0 through the fallback of CodeOf.
constexpr CodeRow kTriggerSourceCodes[] = {{1, 1}, {3, 6}, {4, 7}, {5, 3}, {6, 2}, {7, 4}, {8, 5}};
constexpr CodeRow kIntegrationSourceCodes[] = {{1, 1}, {2, 2}, {5, 3}, {7, 5}, {8, 6}, {9, 4}, {10, 7}};
// Source 0 is listed although its field is 0, because WriteStrobe rejects a source it finds in
// neither table.
constexpr CodeRow kStrobeSourceFields[] = {{0, 0},        {1, 0x10000},  {2, 0x20000},
                                           {5, 0x30000},  {7, 0x40000},  {8, 0x50000}};
// Sources routed from a camera channel; their field also carries the camera id.
constexpr CodeRow kStrobeChannelSourceFields[] = {{9, 0x70000}, {11, 0x60000}, {12, 0x80000}, {13, 0x90000}};
// Types 1 and 3 share a field, as do 2 and 4. WriteJpeg tells type 3 apart with a bit of its own.
constexpr CodeRow kImageTypeFields[] = {{0, 256}, {1, 1024}, {2, 1280}, {3, 1024}, {4, 1280}};
constexpr CodeRow kDepthCodes[] = {{8, 1}, {10, 2}, {12, 3}, {14, 4}, {16, 5}};

}  // namespace

// Converts nanoseconds to the board's time unit, dropping the fraction: 100 ns becomes 12 on
// boards counting in 8 ns steps and stays 100 on the others. Zero and negative times give 0, which
// also keeps a negative double out of the unsigned cast.
uint32_t ZunBoardCXPPCIe::Ticks(double ns) const {
  const double v = identity_.UsesTimeUnit8ns() ? ns / 8 : ns;
  return v <= 0 ? 0 : static_cast<uint32_t>(v);
}

uint32_t ZunBoardCXPPCIe::BitsPerPixelStored() const {
  return static_cast<uint32_t>(grabcore::cl::DerivePixelInfo(S()).bufferBitsPerPixel);
}

uint64_t ZunBoardCXPPCIe::ImageBytes() const { return grabcore::cl::FrameSizeBytes(S()); }

// The thumbnail shrinks both dimensions, hence the double division, and its size is rounded up to
// 64 bytes. An image of 1000000 bytes with factor 2 adds 250000, rounded to 250048. JPEG adds a
// further 4096 bytes.
uint64_t ZunBoardCXPPCIe::BufferSize() const {
  uint64_t s = ImageBytes();
  if (uint32_t f = ThumbnailFactor()) s += ((ImageBytes() / f / f) + 63) / 64 * 64;
  if (Jpeg()) s += 4096;
  return s;
}

// Returns 1 for a usable geometry and 4 otherwise. The width must be a multiple of 8, and a
// thumbnail factor must divide both dimensions and needs 8-bit components.
int ZunBoardCXPPCIe::CheckImageGeometry() const {
  const ZunBoardSettings& s = S();
  const int32_t w = s.imageWidth, h = s.imageHeight;
  const int32_t f = s.thumbnailSizeFactor;
  if (w <= 0 || h <= 0 || w % 8) return 4;
  if (f && (w % f || h % f)) return 4;
  if (ImageBytes() == 0) return 4;
  const bool eightBit = grabcore::cl::DerivePixelInfo(s).bitsPerComponent == 8;
  if (f && !eightBit) return 4;
  if (!s.jpegCompressEnable) return 1;
  // JPEG accepts 8-bit data of image type 1 or 3 only, and not together with thumbnail factor 4.
  return eightBit && f != 4 && (s.imageType == 1 || s.imageType == 3) ? 1 : 4;
}

int ZunBoardCXPPCIe::WriteScanFormat() {
  const ZunBoardSettings& s = S();
  const bool t0 = identity_.firmwareType == 0;
  // The parameter says 0 for line scan and 1 for area scan on every family;
  // the format word marks line scan with its bit 24.
  const uint32_t line = s.scanType == 0 ? 1 : 0;
  Write(t0 ? 532 : CamReg(0x100064), line ? 0 : 1);
  // The word is built by addition, which works because the parts occupy separate bits. Line scan
  // with one tap, image type 0 and 8-bit components gives 0x1000000 + 0x100 + 1 = 0x1000101.
  uint32_t word = line * 0x1000000;
  if (s.tapNumber == 2 && s.tapArrangement == 1) word += 0x40000;
  if (s.tapNumber == 2 && s.tapArrangement == 2) word += 0x410000;
  word += CodeOf(kImageTypeFields, s.imageType);
  word += CodeOf(kDepthCodes, grabcore::cl::DerivePixelInfo(s).bitsPerComponent);
  Write(PortReg(0x10014), word);
  return Write(t0 ? 564 : CamReg(0x100070), static_cast<uint32_t>(s.tapArrangement - 1));
}

// The height goes out twice, to the port register and to register 516, so a change to one write
// must be matched in the other. Sizes are not checked here; those rules are in CheckImageGeometry.
int ZunBoardCXPPCIe::WriteImageSize() {
  const ZunBoardSettings& s = S();
  CXP_TRY(Write(PortReg(0x10000), static_cast<uint32_t>(s.imageWidth)));
  CXP_TRY(Write(PortReg(0x10004), static_cast<uint32_t>(s.imageHeight)));
  CXP_TRY(Write(PortReg(0x10008), static_cast<uint32_t>(s.imageOffsetX)));
  CXP_TRY(Write(PortReg(0x1000C), 0));
  CXP_TRY(WriteScanFormat());
  return Write(516, static_cast<uint32_t>(s.imageHeight));
}

int ZunBoardCXPPCIe::WriteTriggerSource() {
  const ZunBoardSettings& s = S();
  CXP_TRY(Write(PortReg(0x10148), CodeOf(kTriggerSourceCodes, s.boardTriggerSource)));
  const int32_t src = s.boardTriggerSource;
  // Only sources 0 and 1 have an input delay. Other sources write 0, so a delay set for an earlier
  // source does not linger.
  const uint32_t delay = src == 0 ? Ticks(s.hardwareTriggerInputDelay[0])
                         : src == 1 ? Ticks(s.hardwareTriggerInputDelay[1])
                                    : 0;
  return Write(PortReg(0x1014C), delay);
}

int ZunBoardCXPPCIe::WriteShaftEncoder() {
  const ZunBoardSettings& s = S();
  // The drop count is stored less one, with 0 kept as 0 so that it does not wrap to 0xFFFF. Factor
  // 2, channel 1 and drop 5 produce 0x02010004.
  const uint32_t drop = s.shaftEncoder1PulseDrop ? static_cast<uint32_t>(s.shaftEncoder1PulseDrop - 1) & 0xFFFF : 0;
  const uint32_t high = static_cast<uint32_t>(s.shaftEncoderMultiplyFactor * 256 + s.shaftEncoderChannel);
  return Write(PortReg(0x10128), high << 16 | drop);
}

int ZunBoardCXPPCIe::WriteIntegration() {
  const ZunBoardSettings& s = S();
  CXP_TRY(Write(PortReg(0x10108), CodeOf(kIntegrationSourceCodes, s.integrationTriggerSource)));
  return Write(PortReg(0x1010C), static_cast<uint32_t>(s.integrationMethod + s.integrationPolarity[0] * 0x10000 +
                                                       s.integrationPolarity[1] * 256));
}

int ZunBoardCXPPCIe::WriteStrobe() {
  const ZunBoardSettings& s = S();
  uint32_t word = static_cast<uint32_t>(s.strobeMethod * 256 + s.strobePolarity);
  // Zero is a valid field, so a miss needs a marker that neither table contains.
  constexpr uint32_t kUnlisted = 0xFFFFFFFF;
  if (uint32_t f = CodeOf(kStrobeSourceFields, s.strobeTriggerSource, kUnlisted); f != kUnlisted) {
    word += f;
  } else if (uint32_t c = CodeOf(kStrobeChannelSourceFields, s.strobeTriggerSource, kUnlisted); c != kUnlisted) {
    // This return and the one for an unknown source come before the write, so the strobe register
    // keeps its previous value.
    if (!identity_.HasChannelStrobeSources()) return 45;
    // The camera id moves the field up in steps of 0x40000: source 12 on camera 1 gives 0x80000 +
    // 0x40000 = 0xC0000.
    word += cameraId_ * 0x40000 + c;
  } else {
    return 4;
  }
  return Write(PortReg(0x1012C), word);
}

int ZunBoardCXPPCIe::WriteGeneralOutputs() {
  const ZunBoardSettings& s = S();
  for (int k = 0; k < 2; ++k) {
    const uint32_t high = (static_cast<uint32_t>(s.generalOutputThreshold[k]) & 1) << 8 |
                          (static_cast<uint32_t>(s.generalOutputSourceChannel[k]) & 7);
    // The source is stored plus one, and the masks keep each value inside its own bits. Source 2,
    // channel 1, threshold 1 and polarity 0 give 0x01010300.
    const uint32_t word = high << 16 | ((static_cast<uint32_t>(s.generalOutputSource[k] + 1) << 8) & 0x700) |
                          (static_cast<uint32_t>(s.generalOutputPolarity[k]) & 1);
    CXP_TRY(Write(112 + 4 * k, word));
  }
  return 1;
}

int ZunBoardCXPPCIe::WriteInputTypes() {
  ZunBoardSettings& s = S();
  // The fixed type is stored in the settings as well, so later readers see the value that was
  // written.
  if (identity_.FixedInputTypes()) s.generalInputType[0] = s.generalInputType[1] = 1;
  const bool t0 = identity_.firmwareType == 0;
  CXP_TRY(Write(t0 ? 220 : 120, static_cast<uint32_t>(s.generalInputType[0])));
  return Write(t0 ? 224 : 124, static_cast<uint32_t>(s.generalInputType[1]));
}

int ZunBoardCXPPCIe::WriteTriggerMode() {
  const uint32_t reg = identity_.firmwareType == 0 ? 0x10018 : 0x10140;
  // The extensions' trigger modes are set to 0 before this port receives its own mode.
  for (auto& e : extensions_) Write(0x10000 * e->Port() + reg, 0);
  return Write(PortReg(reg), static_cast<uint32_t>(S().boardTriggerMode));
}

int ZunBoardCXPPCIe::WriteGeneralInputs() {
  const ZunBoardSettings& s = S();
  for (int k = 0; k < 2; ++k) {
    const uint32_t mode = static_cast<uint32_t>(s.generalInputTriggerMode[k]) << 1 |
                          (static_cast<uint32_t>(s.generalInputPolarity[k]) & 1);
    // A negative minimum width writes no minimum: its sign bits would set the
    // trigger-mode and polarity bits above the width field.
    const uint32_t width = static_cast<uint32_t>(std::max(s.generalInputMinWidth[k], 0) / 8);
    // Mode and polarity take bits 31 and 30. The width is divided by 8 on every board, unlike in
    // Ticks, and so stays below bit 28. Trigger mode 1, polarity 1 and width 800 give 0xC0000064.
    CXP_TRY(Write(PortReg(0x10120 + 4 * k), mode << 30 | width));
  }
  return 1;
}

int ZunBoardCXPPCIe::WriteIntegrationTiming() {
  for (int i = 0; i < 4; ++i) CXP_TRY(Write(PortReg(0x10110 + 4 * i), Ticks(S().integrationParam[i])));
  return 1;
}

// An out-of-range frequency is replaced in the settings by the nearest limit, or by 1 when not
// positive, yet the call still returns 4 and writes nothing. Calling again then uses the corrected
// value.
int ZunBoardCXPPCIe::WriteLineTriggerFrequency() {
  ZunBoardSettings& s = S();
  const float f = s.internalTriggerFrequency;
  if (f <= 0) {
    s.internalTriggerFrequency = 1;
    return 4;
  }
  const bool edges = s.trigEdgeMode == 1;
  float limit = 146000;
  if (identity_.IsModel80() && Read(PortReg(0x1002C)) == 1) limit = 292000;
  if (edges) limit *= 2;
  // This must follow the doubling, since it replaces the limit and already allows for edge mode.
  if (identity_.IsSfpModel()) limit = edges ? 2000000 : 1000000;
  if (f > limit) {
    s.internalTriggerFrequency = limit;
    return 4;
  }
  // The register holds a period in ticks of 125 MHz, fraction dropped: 146000 gives 856.
  return Write(PortReg(0x10100), static_cast<uint32_t>(125000000.0f / f));
}

int ZunBoardCXPPCIe::WriteBoardSync() {
  if (!identity_.HasBoardSync()) return 1;
  const ZunBoardSettings& s = S();
  for (int k = 0; k < 2; ++k) {
    const int32_t line = 3 + k;
    const bool used = s.boardTriggerSource == line || s.integrationTriggerSource == 4 + line ||
                      s.strobeTriggerSource == 4 + line || s.generalOutputSource[0] == 5 + line ||
                      s.generalOutputSource[1] == 5 + line || s.cxpTriggerOutputSelector == line ||
                      s.boardSyncOutputSource[1 - k] == 5 + line || s.cameraSyncTriggerSource == 2 + line;
    const int32_t source = s.boardSyncOutputSource[k];
    // Sources 8 and 9 both become 0x800, as each stands for the opposite sync line. Bit 4 is set
    // only when nothing uses the line as an input: port 0, source 2 and polarity 1 give 0x201 if
    // used, 0x211 if not.
    const uint32_t word = port_ << 16 | (source == 9 ? 0x800u : static_cast<uint32_t>(source) << 8) |
                          (used ? 0 : 0x10) | (static_cast<uint32_t>(s.boardSyncPolarity[k]) & 1);
    CXP_TRY(Write(784 + 4 * k, word));
  }
  return 1;
}

int ZunBoardCXPPCIe::WriteJpeg() {
  if (!identity_.HasJpegCompression()) return 1;
  const ZunBoardSettings& s = S();
  CXP_TRY(Write(CamReg(0x10003C), (s.jpegCompressEnable ? 1u : 0u) | (s.imageType == 3 ? 2u : 0u)));
  CXP_TRY(Write(CamReg(0x100100), 1));
  grabcore::cl::JpegTable luma, chroma;
  grabcore::cl::JpegTables(s.jpegCompressQuality, &luma, &chroma);
  // The lower index goes into the lower bits, so multipliers must fit 16 bits and quantisers 8, or
  // they would spill into their neighbours.
  auto pair = [](const grabcore::cl::JpegTable& t, int i) { return t[i + 1].multiplier << 16 | t[i].multiplier; };
  auto quad = [](const grabcore::cl::JpegTable& t, int i) {
    return t[i + 3].quantiser << 24 | t[i + 2].quantiser << 16 | t[i + 1].quantiser << 8 | t[i].quantiser;
  };
  // Sends the 64 entries of both tables in groups of four, even when compression is off. Addresses
  // repeat, every two groups for multipliers and every four for quantisers, so the write order is
  // what separates the entries and must be kept. Group 5 sends luma multipliers 20 to 23 to
  // 0x100118 and 0x10011C, and quantisers 20 to 23 to 0x100134.
  for (int g = 0; g < 16; ++g) {
    const int i = 4 * g;
    const uint32_t half = 8 * (g % 2), quarter = 4 * (g % 4);
    CXP_TRY(Write(CamReg(0x100110 + half), pair(luma, i)));
    CXP_TRY(Write(CamReg(0x100114 + half), pair(luma, i + 2)));
    CXP_TRY(Write(CamReg(0x100120 + half), pair(chroma, i)));
    CXP_TRY(Write(CamReg(0x100124 + half), pair(chroma, i + 2)));
    CXP_TRY(Write(CamReg(0x100130 + quarter), quad(luma, i)));
    CXP_TRY(Write(CamReg(0x100140 + quarter), quad(chroma, i)));
  }
  return 1;
}

int ZunBoardCXPPCIe::WriteCameraSync() {
  if (!identity_.HasCameraSyncTrigger()) return 1;
  const ZunBoardSettings& s = S();
  // Only the model 80 with firmware type 1 has this register at 808.
  const uint32_t reg = identity_.IsModel80() && identity_.firmwareType == 1 ? 808 : 816;
  return Write(reg, static_cast<uint32_t>(s.cameraSyncTriggerSourceChannel) << 8 |
                        static_cast<uint32_t>(s.cameraSyncTriggerSource));
}

// Stops at the first failing step and returns its status, so a corrected trigger frequency also
// ends the sequence early, before the trigger mode is written.
int ZunBoardCXPPCIe::WriteGrabRegisters() {
  const ZunBoardSettings& s = S();
  const bool t0 = identity_.firmwareType == 0;
  auto u = [](auto v) { return static_cast<uint32_t>(v); };
  CXP_TRY(WriteImageSize());
  CXP_TRY(WriteLineTriggerFrequency());
  CXP_TRY(WriteTriggerMode());
  CXP_TRY(WriteTriggerSource());
  CXP_TRY(Write(PortReg(0x10104), u(s.cxpTriggerOutputSelector)));
  CXP_TRY(WriteIntegration());
  CXP_TRY(WriteIntegrationTiming());
  CXP_TRY(WriteGeneralInputs());
  CXP_TRY(WriteShaftEncoder());
  CXP_TRY(WriteStrobe());
  CXP_TRY(Write(PortReg(0x10130), Ticks(s.strobeParam[0])));
  CXP_TRY(Write(PortReg(0x10134), Ticks(s.strobeParam[1])));
  CXP_TRY(WriteGeneralOutputs());
  CXP_TRY(WriteInputTypes());
  // Single registers: (port register, value) in programming order.
  const std::pair<uint32_t, uint32_t> singles[] = {
      {PortReg(0x10138), u(s.shaftEncoderDebounce / 8)},
      {PortReg(0x10160), u(s.shaftEncoderTickMode)},
      {PortReg(0x10164), u(s.shaftEncoderTickMax)},
      {PortReg(0x10170), u(s.shaftEncoderTickReverseMode)},
      {PortReg(0x10174), u(s.shaftEncoderTickReverseMax)},
      {PortReg(0x10154), u(s.frameBurstCount)},
      {PortReg(t0 ? 0x10014 : 0x10144), u(s.framesPerTrigger - 1)},
      {PortReg(0x10158), Ticks(s.frameBurstPeriod)},
      {t0 ? 564 : CamReg(0x100070), u(s.tapArrangement - 1)},
      {PortReg(0x10180), Ticks(s.softwareTriggerDelay)},
      {PortReg(0x10184), Ticks(s.softwareTriggerWidth)},
      {PortReg(0x10188), u(s.softwareTriggerPolarity)},
      {t0 ? 528 : CamReg(0x100068), u(s.dataPackedTransfer)},
  };
  // The values were computed when the array was built, so a setting changed during this loop would
  // not be picked up. Frame count and tap arrangement are stored less one.
  for (auto [reg, value] : singles) CXP_TRY(Write(reg, value));
  if (!t0) CXP_TRY(Write(PortReg(0x10190), u(s.trigLevel)));
  CXP_TRY(WriteBoardSync());
  CXP_TRY(Write(PortReg(0x1001C), u(s.trigEdgeMode)));
  CXP_TRY(WriteJpeg());
  CXP_TRY(WriteCameraSync());
  // Reached only after the preceding checked steps succeed, so a failed start leaves the central
  // line state as it was.
  if (CentralLineMode() && central_) central_->Reset();
  return 1;
}

}  // namespace zun_cxp
