/*
 * Turns plain values describing the device, rates, links and marker into enabled flags, label
 * texts and style sheet colours. Nothing is remembered between calls, so a caller has to pass
 * fresh values whenever the state changes. Raw status words are decoded here by masking bit
 * fields. The text functions take the language as a flag on each call, so a language switch shows
 * once the texts are built again.
 */
#include "CommandRules.h"

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be private to this file. Callers receive the bare pointers and
// must not free them.
const char* const kColourPresent = "color:#007F3F;";
const char* const kColourAbsent = "color:#FF0015;";
const char* const kColourNotApplicable = "color:#84849A;";

CommandStates commandStates(const CommandInputs& in) {
  CommandStates s{};
  const bool device = in.deviceOpen || in.boardOpen;
  s.calibration = in.deviceOpen && in.boardOpen && !in.running && in.boardKind != 0;
  if (device) {
    s.open = false;
    s.close = true;
    s.grabOne = s.grabContinuous = !in.running;
    s.grabStop = s.saveSequence = in.running;
    s.openImage = !in.running;
    // Has to follow the general rules above, because it takes back flags they may just have set.
    if (in.modelNameFlag && in.pixelDisSynthesize) s.grabOne = s.saveSequence = false;
  } else {
    s.open = true;
    s.close = s.grabOne = s.grabContinuous = s.grabStop = s.saveSequence = false;
    s.openImage = true;
  }
  // Overrides both branches: even with a device open, a zero boardLoaded without an open board
  // disables grabbing. The default of -1 does not trigger it.
  if (in.boardLoaded == 0 && !in.boardOpen) s.grabOne = s.grabContinuous = s.grabStop = false;
  s.saveTrcf = in.boardOpen;
  s.openTrcf = in.boardOpen && !in.running;
  s.saveCcf = s.openCcf = in.cameraHandle && !in.running;
  // When idle, both video flags keep the false from the zero initialisation. JPEG frames block
  // starting a recording but not stopping one.
  if (in.running) {
    s.startVideo = !in.recording && !in.jpegFrames;
    s.stopVideo = in.recording;
  }
  return s;
}

namespace {
QString pick(bool english, const char* e, const char* c) { return english ? QString::fromUtf8(e) : QString::fromUtf8(c); }
QString two(double v) { return QString::number(v, 'f', 2); }
}  // namespace

RateTexts rateTexts(const RateInputs& in, bool english) {
  RateTexts t;
  t.showLineRate = in.lineScan;
  // Line scan takes the stream rate even when a board is open, since the board's rate then goes
  // into the line rate text.
  float shown = in.lineScan ? in.streamRate : in.boardOpen ? in.boardRate : in.streamRate;
  float refresh = in.refreshRate;
  // The display cannot show more than arrives: a refresh of 60 with 25 frames per second reads
  // 25.00.
  if (refresh > shown) refresh = shown;
  if (shown < 0) shown = 0;
  const float board = in.boardRate < 0 ? 0 : in.boardRate;
  t.frameRate = pick(english, "Frame Rate:%1", "帧率:%1").arg(two(shown)) + QStringLiteral(" fps");
  t.lineRate = pick(english, "Line Rate:%1", "行频:%1").arg(two(board)) + QStringLiteral(" lps");
  t.refreshRate = pick(english, "Refresh Rate:%1", "刷新帧率:%1").arg(two(refresh)) + QStringLiteral(" fps");
  t.frameCount = pick(english, "Frame Count:%1", "总帧数:%1").arg(in.frameCount);
  t.cc1Count = pick(english, "CC1 Count:%1", "CC1个数:%1").arg(in.cc1Count);
  return t;
}

QString packetText(bool resend, uint64_t count, bool english) {
  return (resend ? pick(english, "Resend Packet:%1", "重传包:%1") : pick(english, "Lost Packet:%1", "丢包:%1")).arg(count);
}

QString pcieText(uint32_t state, int boardKind, bool english) {
  const uint32_t g = state & 15, n = (state >> 4) & 15;
  const char* speed = "2.5GT/s";
  if (g == 2) speed = "5.0GT/s";
  if (g == 3 && (boardKind == 2 || boardKind == 3)) speed = "8.0GT/s";
  return (english ? QStringLiteral("PCIe State:") : QString::fromUtf8("PCIe状态:")) + QLatin1String(speed) +
         QStringLiteral(" x%1").arg(n);
}

bool pcieLinkSufficient(uint32_t state, int boardKind, int boardCode) {
  const uint32_t g = state & 15, lanes = (state >> 4) & 31;
  if (boardKind == 2 || boardKind == 3) return g == 3 && lanes >= 4;
  // For these board codes the lane count is not considered.
  if (boardCode == 3 || boardCode == 4) return g == 2;
  return g == 2 && lanes >= 4;
}

QString markerText(int x, int y, int channels, const double v[4], bool english) {
  // All four values are read whatever the channel count, so the array must be filled completely.
  // Fractions are cut off.
  const int c1 = static_cast<int>(v[0]), c2 = static_cast<int>(v[1]), c3 = static_cast<int>(v[2]),
            c4 = static_cast<int>(v[3]);
  if (channels == 1) return QString::asprintf(english ? "Marker(%d,%d) Value(%d)" : "坐标(%d,%d) 像素值(%d)", x, y, c1);
  if (channels == 3)
    return QString::asprintf(english ? "Marker(%d,%d) Value(%d,%d,%d)" : "坐标(%d,%d) 像素值(%d,%d,%d)", x, y, c3, c2, c1);
  // Colour values print in reverse of their storage order: 10, 20, 30, 40 appears as
  // (30,20,10,40).
  return QString::asprintf(english ? "Marker(%d,%d) Value(%d,%d,%d,%d)" : "坐标(%d,%d) 像素值(%d,%d,%d,%d)", x, y, c3, c2,
                           c1, c4);
}

QString cxpLinkText(uint32_t status, bool english, const char** colour) {
  // Bit 4 marks a connection and the low four bits select the speed: 0x15 gives entry 5, 10Gbps.
  // Codes 8 to 15 lie beyond the table and use the fallback text.
  if (!(status & 0x10)) {
    *colour = kColourAbsent;
    return pick(english, "Disconnect", "断开连接");
  }
  static const char* const kSpeeds[] = {"1.25Gbps", "2.5Gbps", "3.125Gbps", "5Gbps", "6.25Gbps", "10Gbps", "12.5Gbps", "11.25Gbps"};
  const uint32_t code = status & 15;
  *colour = kColourPresent;
  return pick(english, "Conncet:", "连接:") + QLatin1String(code < 8 ? kSpeeds[code] : "6.25Gbps");
}

LampStates cameraLinkLamps(bool readStatus, uint32_t status, int scanType, int checkFrameValid) {
  bool clock = true, frame = true, line = true;
  if (readStatus) {
    // All ones counts as no signal and must be tested first, as the bit tests below would light
    // every lamp.
    if (status == 0xFFFFFFFFu) {
      clock = frame = line = false;
    } else {
      clock = status & 1;
      frame = status & 2;
      line = status & 4;
    }
  }
  auto colour = [](bool present) { return present ? kColourPresent : kColourAbsent; };
  // The order follows LampStates, with line before frame. Status 5 shows clock and line present
  // and frame absent, unless both settings are 0, which greys the frame lamp whatever was read.
  return {colour(clock), colour(line), scanType == 0 && checkFrameValid == 0 ? kColourNotApplicable : colour(frame)};
}
