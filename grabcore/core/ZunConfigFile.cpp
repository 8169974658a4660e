// The board configuration file (".trcf"): a positional text file of the board
// settings record followed by the named parameters by name. The writer
// produces the exact bytes of a text-mode stream (every "\n" reaches the disk
// as "\r\n"); numbers are written and read independently of the locale.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Grabcore.h"
#include "ZunConfigFile.h"
#include "ZunLogger.h"
#include "ZunPrmManager.h"

namespace {

constexpr const char* kFile = "ZunPrmManager";
// Revisions are compared as plain numbers: a load accepts 0x01010023 to 0x01010025 and a save
// stamps kRevisionWritten. Raising kRevisionWritten alone would produce files that
// ParseConfiguration refuses, because its upper bound is kRevisionFrameValid.
constexpr int32_t kRevisionMin = 0x01010023;
constexpr int32_t kRevisionTimeoutOnly = 0x01010023;
constexpr int32_t kRevisionFrameValid = 0x01010025;
constexpr int32_t kRevisionWritten = 0x01010025;
constexpr size_t kMaxPath = 260;
// The loader recognises this line by its first five equals signs, so the text between them may
// change but not that start.
constexpr const char* kSeparator = "==========================prm_map================================\r\n";

enum class Kind { Text, U, F, Hex };

// One entry drives both directions: FormatConfiguration writes it and ParseConfiguration expects
// it at the same position. An entry inserted in the middle makes existing files fail on the key
// comparison. One added at the end is harmless to them, since they reach the separator there and
// the field keeps its value.
struct Row {
  const char* format;  // as written; "%d" is the item number
  // Number of consecutive 4-byte fields, each on a line of its own; item numbers start at 1.
  int count;
  Kind kind;
  size_t offset;  // of the first field of the row in ZunBoardSettings
};

// Row shorthands, undefined again after the table. A single-field row may still contain "%d",
// which then prints 1, as in SHAFTENCODER1_PULSE_DROP. Text rows carry offset 0, which means
// nothing for them.
#define TEXT(f) {f, 1, Kind::Text, 0}
#define UROW(f, field) {f, 1, Kind::U, offsetof(ZunBoardSettings, field)}
#define UROWS(f, n, field) {f, n, Kind::U, offsetof(ZunBoardSettings, field)}
#define FROW(f, field) {f, 1, Kind::F, offsetof(ZunBoardSettings, field)}
#define FROWS(f, n, field) {f, n, Kind::F, offsetof(ZunBoardSettings, field)}

// The rows in file order.
const Row kRows[] = {
    TEXT("[GENERAL]\r\n"),
    {"TRCF_REV               =%08x\n", 1, Kind::Hex, offsetof(ZunBoardSettings, fileRevision)},
    TEXT("\r\n[SIGNAL DESCRIPTION]\r\n"),
    UROW("PIXEL_DEPTH            =%u\r\n", pixelDepth),
    UROW("SCAN_TYPE              =%u\r\n", scanType),
    UROW("TAP_NUMBER             =%u\r\n", tapNumber),
    UROW("TAP_ARRANGEMENT        =%u\r\n", tapArrangement),
    UROW("BAYER_PATTERN          =%u\r\n", bayerPattern),
    FROW("PIXEL_CLOCK            =%.2f\r\n", pixelClock),
    UROW("DATA_VALID_ENABLE      =%u\r\n", dataValidEnable),
    UROWS("CC%d_SOURCE             =%u\r\n", 4, ccSource),
    TEXT("\r\n[IMAGE]\n"),
    UROW("IMAGE_WIDTH            =%u\r\n", imageWidth),
    UROW("IMAGE_HEIGHT           =%u\r\n", imageHeight),
    UROW("IMAGE_TYPE             =%u\r\n", imageType),
    TEXT("\r\n[IO CONTROL]\n"),
    UROW("GRAB_MODE\t\t\t\t        \t        =%u\r\n", boardTriggerMode),
    FROW("INTERNAL_TRIGGER_FREQUENCY\t\t\t  =%.1f\r\n", internalTriggerFrequency),
    UROWS("GENERAL_INPUT%d_SAMPLE_MODE\t\t    =%u\r\n", 2, generalInputSampleMode),
    UROWS("GENERAL_INPUT%d_PROTECT_MODE\t\t    =%u\r\n", 2, generalInputProtectMode),
    FROWS("GENERAL_INPUT%d_MINIMUM_INTERVAL  \t=%.2f\r\n", 2, generalInputMinimumInterval),
    UROW("SHAFTENCODER%d_PULSE_DROP\t\t\t\t\t=%u\r\n", shaftEncoder1PulseDrop),
    UROW("SHAFTENCODER%d_PROTECT_MODE\t\t\t\t=%u\r\n", shaftEncoder1ProtectMode),
    FROW("SHAFTENCODER%d_MINIMUM_INTERVAL\t\t=%.2f\r\n", shaftEncoder1MinimumInterval),
    UROW("INTEGRATION_TRIGGER_SOURCE\t\t    =%u\r\n", integrationTriggerSource),
    UROW("STROBE_TRIGGER_SOURCE\t\t\t\t=%u\r\n", strobeTriggerSource),
    UROWS("BOARD_SYNC_OUTPUT%d_SOURCE\t\t\t\t\t=%u\r\n", 2, boardSyncOutputSource),
    UROW("GRAB_TRIGGER_SOURCE               =%u\r\n", boardTriggerSource),
    UROW("GENERAL_OUTPUT1_SOURCE            =%u\r\n", generalOutputSource[0]),
    UROW("GENERAL_OUTPUT2_SOURCE            =%u\r\n", generalOutputSource[1]),
    TEXT("\r\n[ADVANCED IO CONTROL]\n"),
    UROW("INTEGRATION_METHOD\t\t\t\t=%u\r\n", integrationMethod),
    UROWS("INTEGRATION_PARAM%d\t\t\t\t=%u\r\n", 4, integrationParam),
    UROW("INTEGRATION_POLARITY1\t    =%u\r\n", integrationPolarity[0]),
    UROW("INTEGRATION_POLARITY2\t    =%u\r\n", integrationPolarity[1]),
    UROW("STROBE_METHOD\t\t\t\t\t\t\t=%u\r\n", strobeMethod),
    FROWS("STROBE_PARAM%d\t\t\t\t\t\t\t=%.1f\r\n", 4, strobeParam),
    UROW("STROBE_POLARITY1\t\t      =%u\r\n", strobePolarity),
    UROW("GENERALOUTPUT1_POLARITY   =%u\r\n", generalOutputPolarity[0]),
    FROW("GENERALOUTPUT1_DELAY      =%.1f\r\n", generalOutputDelay[0]),
    UROW("GENERALOUTPUT2_POLARITY   =%u\r\n", generalOutputPolarity[1]),
    FROW("GENERALOUTPUT2_DELAY      =%.1f\r\n", generalOutputDelay[1]),
    // End of the mandatory rows.
    UROW("TIMEOUT                   =%u\r\n", timeout),
    // End of revision 0x01010023 files.
    UROWS("GENERALINPUT%d_TRIGGER_MODE                 =%u\r\n", 2, generalInputTriggerMode),
    UROWS("BOARD_SYNC%d_TRIGGER_MODE                   =%u\r\n", 2, boardSyncTriggerMode),
    UROW("SHAFT_ENCODER_CHANNEL                       =%u\r\n", shaftEncoderChannel),
    UROW("SHAFT_ENCODER_MULTIPLY_FACTOR               =%u\r\n", shaftEncoderMultiplyFactor),
    UROW("IMAGE_OFFSET_X            =%u\r\n", imageOffsetX),
    UROW("GENERAL_INPUT1_POLARITY    =%u\r\n", generalInputPolarity[0]),
    UROW("GENERAL_INPUT1_MIN_WIDTH   =%u\r\n", generalInputMinWidth[0]),
    UROW("GENERAL_INPUT2_POLARITY    =%u\r\n", generalInputPolarity[1]),
    UROW("GENERAL_INPUT2_MIN_WIDTH   =%u\r\n", generalInputMinWidth[1]),
    UROW("SOFTWARE_TRIGGER_WIDTH     =%u\r\n", softwareTriggerWidth),
    UROW("SOFTWARE_TRIGGER_PERIOD    =%u\r\n", softwareTriggerPeriod),
    UROW("SOFTWARE_TRIGGER_COUNT     =%u\r\n", softwareTriggerCount),
    UROW("SOFTWARE_TRIGGER_DELAY     =%u\r\n", softwareTriggerDelay),
    UROW("SOFTWARE_TRIGGER_POLARITY  =%u\r\n", softwareTriggerPolarity),
    UROW("CHECK_FVAL_SIGNAL          =%u\r\n", checkFrameValid),
    UROW("SOFTWARE_TRIGGER_SYNC_MODE =%u\r\n", softwareTriggerSyncMode),
    UROW("HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY =%u\r\n", hardwareTriggerInputDelay[0]),
    UROW("HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY =%u\r\n", hardwareTriggerInputDelay[1]),
    UROW("IMAGE_ROI_OFFSET_X =%u\r\n", imageRoiOffsetX),
    UROW("CXP_TRIGGER_OUTPUT_SELECTOR =%u\r\n", cxpTriggerOutputSelector),
    UROW("CXP_TEST_IMAGE =%u\r\n", cxpTestImage),
    UROW("SHAFT_ENCODER1_MIN_WIDTH=%u\r\n", shaftEncoder1MinWidth),
    UROW("SHAFT_ENCODER1_VALID_DIRECTION=%u\r\n", shaftEncoder1ValidDirection),
    UROW("SHAFT_ENCODER1_REVERSE_COMPENSATION=%u\r\n", shaftEncoder1ReverseCompensation),
    UROW("GRABBER_OUTTER_MODE_FRAME_COUNT=%u\r\n", framesPerTrigger),
    UROW("GENERAL_OUTPUT1_THRESHOLD            =%u\r\n", generalOutputThreshold[0]),
    UROW("GENERAL_OUTPUT2_THRESHOLD            =%u\r\n", generalOutputThreshold[1]),
    UROW("SHAFT_ENCODER_DEBOUNCE               =%u\r\n", shaftEncoderDebounce),
    UROW("SHAFT_ENCODER_TICK_MODE              =%u\r\n", shaftEncoderTickMode),
    UROW("SHAFT_ENCODER_TICK_MAX               =%u\r\n", shaftEncoderTickMax),
    UROW("SHAFT_ENCODER_TICK_REVERSE_MODE      =%u\r\n", shaftEncoderTickReverseMode),
    UROW("SHAFT_ENCODER_TICK_REVERSE_MAX       =%u\r\n", shaftEncoderTickReverseMax),
    UROW("GENERAL_INPUT_THRESHOLD            =%u\r\n", generalInputThreshold),
    UROW("HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE            =%u\r\n", hardwareTriggerDelayMode),
    UROW("HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_LINES           =%u\r\n", hardwareTriggerDelayLines[0]),
    UROW("HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY_LINES           =%u\r\n", hardwareTriggerDelayLines[1]),
    UROW("GENERAL_OUTPUT1_SOURCE_CHANNEL           =%u\r\n", generalOutputSourceChannel[0]),
    UROW("GENERAL_OUTPUT2_SOURCE_CHANNEL           =%u\r\n", generalOutputSourceChannel[1]),
    UROW("GENERAL_INPUT1_TYPE                      =%u\r\n", generalInputType[0]),
    UROW("GENERAL_INPUT2_TYPE                      =%u\r\n", generalInputType[1]),
    UROW("EXERNAL_LINE_TIMEOUT_FACTOR              =%u\r\n", externalLineTimeoutFactor),
    UROW("SHAFT_ENCODER_QUAD_FREQUENCY_SOURCE_TYPE =%u\r\n", shaftEncoderQuadFrequencySourceType),
    UROW("LINE_VALID_FILTER                        =%u\r\n", lineValidFilter),
    UROW("FRAME_ACTIVE_MODE                        =%u\r\n", frameActiveMode),
    UROW("JPEG_COMPRESS_ENABLE                     =%u\r\n", jpegCompressEnable),
    UROW("JPEG_COMPRESS_QUALITY                    =%u\r\n", jpegCompressQuality),
    UROW("RECV_INVALID_DATA_IN_FRAME_TRIG_MODE     =%u\r\n", recvInvalidDataInFrameTrigMode),
    UROW("SHAFT_ENCODER1_REVERSE_COMPENSATION_LIMIT=%u\r\n", shaftEncoder1ReverseCompensationLimit),
    UROW("FRAME_BURST_COUNT      =%u\r\n", frameBurstCount),
    UROW("FRAME_BURST_PERIOD      =%u\r\n", frameBurstPeriod),
    UROW("SHAFT_ENCODER1_CLOCK_DUTY_TYPE      =%u\r\n", shaftEncoder1ClockDutyType),
    UROW("SHAFT_ENCODER1_CLOCK_DUTY_WIDTH      =%u\r\n", shaftEncoder1ClockDutyWidth),
    UROW("VALID_COLUMN                         =%u\r\n", validColumn),
    UROW("SIGNAL_ENHANCE_MODE                  =%u\r\n", signalEnhanceMode),
    UROW("LONG_DISTANCE_TRANSMISSION           =%u\r\n", longDistanceTransmission),
    UROW("TRIG_EDGE_MODE                       =%u\r\n", trigEdgeMode),
    UROW("DATA_PACKED_TRANSFER                 =%u\r\n", dataPackedTransfer),
    UROW("CXP_TRIG_LEVEL                       =%u\r\n", trigLevel),
    UROW("CL_ENABLE_AUTO_WINDOW                =%u\r\n", clEnableAutoWindow),
    UROW("BOARD_SYNC1_POLARITY                 =%u\r\n", boardSyncPolarity[0]),
    UROW("BOARD_SYNC2_POLARITY                 =%u\r\n", boardSyncPolarity[1]),
    UROW("WATCHDOG_TIMEOUT                     =%u\r\n", watchdogTimeout),
    UROW("WATCHDOG_OUTPUT_TIME                 =%u\r\n", watchdogOutputTime),
    UROW("MULTIPLE_LIGHT_COUNT                 =%u\r\n", multipleLightCount),
    UROW("THUMBNAIL_SIZE_FACTOR                 =%u\r\n", thumbnailSizeFactor),
    UROW("RGBD_EXTENDED_MODE                    =%u\r\n", rgbdExtendedMode),
    UROW("CXP_CAMERA_SYNC_TRIGGER_SOURCE                    =%u\r\n", cameraSyncTriggerSource),
    UROW("CXP_CAMERA_SYNC_TRIGGER_SOURCE_CHANNEL                    =%u\r\n", cameraSyncTriggerSourceChannel),
};

#undef TEXT
#undef UROW
#undef UROWS
#undef FROW
#undef FROWS

// The kind is tested as well because the offset 0 of a text row could match a real field.
bool IsRow(const Row& r, size_t field) { return r.kind != Kind::Text && r.offset == field; }
// Fields at which ParseConfiguration does more than store the value.
const size_t kScanTypeField = offsetof(ZunBoardSettings, scanType);
const size_t kFrameValidField = offsetof(ZunBoardSettings, checkFrameValid);
const size_t kTimeoutField = offsetof(ZunBoardSettings, timeout);
// The second element of generalOutputDelay: the GENERALOUTPUT2_DELAY row is the last one that a
// file must contain.
const size_t kLastMandatoryField = offsetof(ZunBoardSettings, generalOutputDelay) + sizeof(float);

// Reads a field as four raw bytes, so that integers and floats take the same path through Render.
// The offset must be that of a 4-byte field; memcpy keeps the access legal whatever the field's
// type.
uint32_t FieldBits(const ZunBoardSettings& s, size_t offset) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&s) + offset, 4);
  return v;
}

// Counterpart of FieldBits: for a float row the argument is already the float's bit pattern, not a
// number to convert.
void SetFieldBits(ZunBoardSettings& s, size_t offset, uint32_t v) {
  std::memcpy(reinterpret_cast<char*>(&s) + offset, &v, 4);
}

// Renders one printf-style row format: "%d" the item number, the value
// conversion ("%u", "%08x", "%.Nf") the field's value.
std::string Render(const char* format, int item, uint32_t bits) {
  // With item 2 and bits 5, "CC%d_SOURCE             =%u\r\n" gives "CC2_SOURCE
  // =5\r\n". A conversion without a branch below would vanish from the output, so a new one in
  // kRows needs its own branch here.
  std::string out;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    ++p;
    if (*p == 'd') {
      out += std::to_string(item);
    } else if (*p == 'u') {
      out += std::to_string(bits);
    } else if (std::strncmp(p, "08x", 3) == 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", bits);
      out += hex;
      // Leaves p on the "x"; the loop's increment then steps past it.
      p += 2;
    } else if (*p == '.') {
      // One digit of precision is read: "%.2f" gives 2.
      int precision = p[1] - '0';
      float f;
      std::memcpy(&f, &bits, 4);
      // Room for the longest finite float: a sign, 39 digits, the point and 2 decimals make 43
      // characters.
      char text[64];
      // to_chars writes a "." whatever the locale, where printf could write a comma. It adds no
      // terminator, so the text is appended up to r.ptr.
      auto r = std::to_chars(text, text + sizeof text, static_cast<double>(f), std::chars_format::fixed,
                             precision);
      out.append(text, r.ptr);
      p += 2;
    }
  }
  return out;
}

// Text-mode output: every "\n" becomes "\r\n".
void AppendTextMode(std::string& file, std::string_view text) {
  // A row that already ends in "\r\n" therefore reaches the file as "\r\r\n". Reading copes with
  // that: SplitLines drops the second "\r" and Trim removes the first.
  for (char c : text) {
    if (c == '\n') file += '\r';
    file += c;
  }
}

// The result points into the caller's text and must not outlive it; a text of blanks alone gives
// an empty view.
std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Reads a number as "%*[^=]=%u" / "%x" / "%f" would, but strictly: the value
// must be the whole rest of the line (surrounding blanks allowed).
bool ParseValue(std::string_view line, Kind kind, uint32_t& bits) {
  // Only the first "=" separates key and value. The output is written on success alone.
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  std::string_view v = Trim(line.substr(eq + 1));
  if (v.empty()) return false;
  bool negative = false;
  // from_chars takes no sign for an unsigned number, so it is removed and remembered here. For a
  // float it understands "-" but not "+", so just the plus is removed.
  if (kind != Kind::F && (v[0] == '-' || v[0] == '+')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  } else if (kind == Kind::F && v[0] == '+') {
    v.remove_prefix(1);
  }
  const char* end = v.data() + v.size();
  if (kind == Kind::F) {
    float f;
    auto r = std::from_chars(v.data(), end, f);
    if (r.ec != std::errc() || r.ptr != end) return false;
    std::memcpy(&bits, &f, 4);
    return true;
  }
  // The prefix goes only if digits can follow: a bare "0x" stays, parsing stops at the "x", and
  // the value is refused.
  if (kind == Kind::Hex && v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v.remove_prefix(2);
  uint64_t n;
  auto r = std::from_chars(v.data(), end, n, kind == Kind::Hex ? 16 : 10);
  // Three refusals: no number at all, text after it as in "12abc", and a number that needs more
  // than 32 bits. Parsing into 64 bits is what makes the last one visible.
  if (r.ec != std::errc() || r.ptr != end || n > 0xFFFFFFFFull) return false;
  // "-1" is stored as 0xFFFFFFFF, which a signed field reads as -1 again.
  bits = static_cast<uint32_t>(negative ? 0u - n : n);
  return true;
}

// The key of a value line ("%d" filled in), or the literal text of a text row.
std::string ExpectedKey(const char* format, int item) {
  // The value is rendered as 0 merely to complete the line, then cut off at the "=". Item 3 of the
  // CC row gives "CC3_SOURCE".
  std::string text = Render(format, item, 0);
  size_t eq = text.find('=');
  return std::string(Trim(eq == std::string::npos ? text : std::string_view(text).substr(0, eq)));
}

// Splits the file into lines as a text-mode reader sees them ("\r\n" -> "\n").
std::vector<std::string> SplitLines(const std::string& data) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < data.size(); ++i) {
    char c = data[i];
    // Only the "\r" directly before "\n" is dropped; an earlier one stays in the line for the
    // callers to deal with.
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
    if (c == '\n') {
      lines.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // A last line without a newline still counts, while a newline at the very end adds no empty
  // line.
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

// Accepts at most 259 characters, which leaves one of the 260 for the terminator.
bool PathAccepted(const char* path) { return path && std::strlen(path) < kMaxPath; }

// Closes the file on the early returns as well.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Builds the whole file in memory: the rows, the separator, the named parameters and the padding.
// The revision is stamped into a copy, so the manager keeps the revision of the file it loaded.
std::string FormatConfiguration(const ZunPrmManager& manager) {
  ZunBoardSettings s = manager.settings;
  s.fileRevision = kRevisionWritten;
  std::string file;
  for (const Row& row : kRows) {
    if (row.kind == Kind::Text) {
      AppendTextMode(file, row.format);
      continue;
    }
    // Item i lies 4 * i bytes behind the row's first field: ccSource[2] is written as CC3_SOURCE,
    // from offset + 8.
    for (int i = 0; i < row.count; ++i)
      AppendTextMode(file, Render(row.format, i + 1, FieldBits(s, row.offset + 4 * i)));
  }
  AppendTextMode(file, kSeparator);
  manager.ForEachParameter([&](ZunPrmBase& p) {
    uint32_t value = 0;
    // A parameter that cannot be read is left out without failing the save; a later load of the
    // file does not touch it.
    if (!p.IsSavedInFile() || p.GetValue(&value) != VORN_STATUS_SUCCESS) return;
    char line[1024];
    // The name is padded to 64 characters and the loader ends it at the first blank or "=", so a
    // name must contain neither.
    std::snprintf(line, sizeof line, "%-64s=%u\r\n", p.Name(), value);
    AppendTextMode(file, line);
  });
  // Fills up with blanks to a multiple of four: 1021 bytes get 3, and the outer modulo turns 4
  // into 0 for a length that already fits. The loader skips this tail because it begins with a
  // blank.
  file.append((4 - file.size() % 4) % 4, ' ');
  return file;
}

// Range check on the loaded record as a whole: frequency of at least 1, and no negative strobe
// parameter or time.
bool LoadedValuesConvertible(const ZunBoardSettings& s) {
  const float frequency = s.internalTriggerFrequency;
  // The isfinite test is needed for NaN, for which "frequency < 1" is false, and for infinity,
  // which would pass as a large value.
  if (!std::isfinite(frequency) || frequency < 1) return false;
  for (float t : s.strobeParam)
    if (!std::isfinite(t) || t < 0) return false;
  // Held as signed numbers on purpose of the test below: both "-1" and "4294967295" get through
  // ParseValue and arrive here as -1.
  const int32_t times[] = {s.integrationParam[0],          s.integrationParam[1],          s.integrationParam[2],
                           s.integrationParam[3],          s.softwareTriggerWidth,         s.softwareTriggerPeriod,
                           s.softwareTriggerDelay,         s.hardwareTriggerInputDelay[0], s.hardwareTriggerInputDelay[1],
                           s.generalInputMinWidth[0],      s.generalInputMinWidth[1],      s.shaftEncoder1MinWidth};
  for (int32_t t : times)
    if (t < 0) return false;
  return true;
}

// Walks kRows and the lines of the file in step. The incoming settings supply the values of rows
// that the file lacks, and they are replaced only on success. Named parameters are just collected
// in the result; LoadConfiguration applies them.
ConfigParse ParseConfiguration(const std::string& data, ZunBoardSettings& settings) {
  ConfigParse result;
  ZunBoardSettings s = settings;  // loaded into a copy, applied only when sound
  std::vector<std::string> lines = SplitLines(data);
  size_t next = 0;
  int32_t revision = 0;
  // Set once the last mandatory field is stored; from then on the file may stop at any row.
  bool mandatoryDone = false;
  bool ended = false;
  auto fail = [&](int status) {
    result.status = status;
    return result;
  };
  for (const Row& row : kRows) {
    // Text rows may span several lines ("\r\n[IMAGE]\n").
    std::vector<std::string> items;
    // "\r\n[IMAGE]\n" yields two items, an empty one and "[IMAGE]", so the blank line before a
    // section title is required too.
    if (row.kind == Kind::Text) {
      std::string text = row.format;
      for (const auto& l : SplitLines(text)) items.push_back(std::string(Trim(l)));
    } else {
      for (int i = 0; i < row.count; ++i) items.push_back(ExpectedKey(row.format, i + 1));
    }
    for (size_t i = 0; i < items.size(); ++i) {
      const bool optional = mandatoryDone;
      // A separator is looked for only among the optional rows. Earlier it is compared like any
      // other line and refused. It is not consumed here, so the named section below still finds
      // it.
      if (next >= lines.size() || (optional && Trim(lines[next]).starts_with("====="))) {
        if (!optional) return fail(VORN_STATUS_FILE_ERROR);  // truncated before the last mandatory row
        ended = true;
        break;
      }
      const std::string& line = lines[next++];
      if (row.kind == Kind::Text) {
        if (Trim(line) != items[i]) return fail(VORN_STATUS_FILE_ERROR);
        continue;
      }
      // Lines carry their key: a reordered or foreign line is refused rather
      // than loaded into the wrong field.
      size_t eq = line.find('=');
      if (eq == std::string::npos || Trim(std::string_view(line).substr(0, eq)) != items[i])
        return fail(VORN_STATUS_FILE_ERROR);
      uint32_t bits;
      if (!ParseValue(line, row.kind, bits)) return fail(VORN_STATUS_FILE_ERROR);
      // Advances through an array row just as FormatConfiguration does.
      const size_t field = row.offset + 4 * i;
      if (row.kind == Kind::Hex) {
        // The revision row stands near the top of kRows, so the value is known before the rows
        // that depend on it. An unsupported revision has its own status, apart from a malformed
        // file.
        revision = static_cast<int32_t>(bits);
        if (revision < kRevisionMin || revision > kRevisionFrameValid) return fail(VORN_STATUS_FILE_REVISION);
      }
      // In a file older than 0x01010025 this line must still be well formed, but its value is
      // ignored and the one derived from the scan type stays.
      if (field == kFrameValidField && revision != kRevisionFrameValid) continue;
      SetFieldBits(s, field, bits);
      // A default for files without a usable CHECK_FVAL_SIGNAL: scan type 0 gives 0, any other
      // gives 1. SCAN_TYPE comes earlier in kRows, so a value taken from that later row wins.
      if (field == kScanTypeField) s.checkFrameValid = s.scanType != 0 ? 1 : 0;
      if (field == kLastMandatoryField) mandatoryDone = true;
    }
    if (ended) break;
    // Once TIMEOUT is read, a 0x01010023 file is complete. Moving next to the end makes the named
    // section below ignore whatever follows.
    if (IsRow(row, kTimeoutField) && revision == kRevisionTimeoutOnly) {
      ended = true;
      next = lines.size();
      break;
    }
  }
  // Named-parameter section: the separator, then "name=value" lines.
  if (next < lines.size() && Trim(lines[next]).starts_with("=====")) ++next;
  // This part is lenient where the rows are strict: a line that cannot be read is skipped and the
  // load goes on.
  for (; next < lines.size(); ++next) {
    std::string_view line = lines[next];
    size_t nameEnd = line.find_first_of("= ");
    // Position 0 means an empty name, as in the blank padding at the end; npos means a line with
    // neither a blank nor "=".
    if (nameEnd == 0 || nameEnd == std::string_view::npos || nameEnd > 1023) continue;
    // Jumps over padding and "=" together: in "Name   =5" the name ends at 4 and the value starts
    // at 8.
    size_t valueStart = line.find_first_not_of("= ", nameEnd);
    if (valueStart == std::string_view::npos) continue;
    std::string_view rest = line.substr(valueStart);
    while (!rest.empty() && (rest[0] == '\t' || rest[0] == '\r')) rest.remove_prefix(1);
    uint64_t value;
    auto r = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    // A signed value fails to parse and one above 32 bits is dropped. Text after the digits does
    // not matter, which lets a leftover "\r" pass.
    if (r.ec != std::errc() || value > 0xFFFFFFFFull) continue;
    // A name that occurs twice is kept twice, in file order, so the later value wins when they are
    // applied.
    result.named.push_back({std::string(line.substr(0, nameEnd)), static_cast<uint32_t>(value)});
  }
  // Tested on the finished copy, so values that the file did not supply have to pass as well.
  if (!LoadedValuesConvertible(s)) return fail(VORN_STATUS_FILE_ERROR);
  s.fileRevision = revision;
  settings = s;
  result.status = VORN_STATUS_SUCCESS;
  return result;
}

// Before the file is open a failure gives VORN_STATUS_FILE_ERROR, afterwards VORN_STATUS_FAILURE.
int ZunPrmManager::SaveConfiguration(const char* path) {
  if (!PathAccepted(path)) return VORN_STATUS_FILE_ERROR;
  std::string_view p(path);
  // The shortest accepted path has six characters, as in "a.trcf"; ".trcf" alone is too short. The
  // comparison is case-sensitive.
  if (p.size() <= 5 || p.substr(p.size() - 4) != "trcf") return VORN_STATUS_FILE_ERROR;
  // The text is complete before the open below truncates an existing file.
  std::string data = FormatConfiguration(*this);
  // Binary mode, because AppendTextMode has already placed the "\r" characters and a text stream
  // on Windows would add more.
  std::FILE* raw = std::fopen(path, "wb");
  if (!raw) return VORN_STATUS_FILE_ERROR;
  std::unique_ptr<std::FILE, FileCloser> file(raw);
  // Write and close errors after a successful open are failures too.
  bool ok = std::fwrite(data.data(), 1, data.size(), raw) == data.size();
  // The call stands to the left of "&& ok", so flushing and closing happen even after a failed
  // write.
  ok = std::fflush(raw) == 0 && ok;
  // release() takes the file away from the unique_ptr, which would otherwise close it a second
  // time.
  ok = std::fclose(file.release()) == 0 && ok;
  return ok ? VORN_STATUS_SUCCESS : VORN_STATUS_FAILURE;
}

// Reads the file whole, parses it without holding the lock, then applies it under the lock. The
// named parameters go in two passes, and the status of the first failing write is returned.
int ZunPrmManager::LoadConfiguration(const char* path) {
  if (!PathAccepted(path)) return VORN_STATUS_FILE_ERROR;
  std::FILE* raw = std::fopen(path, "rb");
  if (!raw) return VORN_STATUS_FILE_ERROR;
  std::unique_ptr<std::FILE, FileCloser> file(raw);
  std::string data;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, raw)) > 0) data.append(chunk, n);
  // fread returns 0 at the end of the file and on an error alike; this tells them apart.
  if (std::ferror(raw)) return VORN_STATUS_FILE_ERROR;

  // Parsed into a copy and stored under the lock: the board's monitor and
  // polling threads read the settings while a grab runs.
  ZunBoardSettings parsedSettings;
  {
    std::lock_guard lock(mutex_);
    parsedSettings = settings;
  }
  ConfigParse parsed = ParseConfiguration(data, parsedSettings);
  if (parsed.status != VORN_STATUS_SUCCESS) return parsed.status;

  // Named parameters: unchecked writes by name, then checked writes of the
  // values as read; any failure restores every named parameter.
  std::lock_guard lock(mutex_);
  // The restore at the end covers the named parameters alone; the board settings stored here stay.
  settings = parsedSettings;
  // Old values by position in order_, which must therefore not change before the restore.
  std::vector<uint32_t> before;
  for (auto& p : order_) before.push_back(p->value);
  std::vector<ZunPrmBase*> written;
  int status = VORN_STATUS_SUCCESS;
  for (const auto& [name, value] : parsed.named) {
    uint32_t id = FindByName(name);
    // A name this manager does not know is passed over, so it does not stop the load.
    if (!id) continue;
    ZunPrmBase* prm = FindParameter(id);
    status = prm->SetValue(value, true);
    if (status != VORN_STATUS_SUCCESS) {
      ZLOG_ERROR(kFile, "SetValue no limit{} {}  error when loading configuration . ", name, value);
      break;
    }
    written.push_back(prm);
  }
  if (status == VORN_STATUS_SUCCESS) {
    // All values are in place before the first checked write, so a check that looks at another
    // parameter sees its loaded value whatever the order of the lines.
    for (ZunPrmBase* prm : written) {
      status = prm->SetValue(prm->value, false);
      if (status != VORN_STATUS_SUCCESS) {
        ZLOG_ERROR(kFile, "SetValue {} {}error when loading configuration. ", prm->value, prm->Name());
        break;
      }
    }
  }
  // Unchecked writes put each old value back whatever the others hold at that moment. Their
  // results are not looked at, so the original failure is what the caller gets.
  if (status != VORN_STATUS_SUCCESS)
    for (size_t i = 0; i < order_.size(); ++i) order_[i]->SetValue(before[i], true);
  return status;
}
