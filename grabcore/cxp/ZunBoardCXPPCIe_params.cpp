// The CoaXPress board's board parameters: one table from identifier to a get
// and a set handler. Most identifiers are values of the parameter manager's
// settings record; a set checks the value, stores it and runs the register
// writer of its group. A few read live board values or write registers
// directly.
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <type_traits>

#include "GrabcoreParams.h"
#include "cl_program.h"
#include "ZunBoardCXPPCIe.h"
#include "cxp_log.h"

namespace zun_cxp {

namespace {
constexpr const char* kLogTag = "ZunBoardCXPPCIe";
// Success is 1, not 0, so a status has to be compared with kOk; a plain truth test would take
// every code here for success.
constexpr int kOk = 1, kBad = 4, kUnsupportedByFamily = 24, kReadOnly = 39, kBusy = 40, kNotSupported = 45,
              kWrongThread = 46;
}  // namespace

// A call enters through GetInfo or SetInfo, which look the identifier up in Table() and run the
// row's get or set on the calling board. The handlers are plain function pointers and hold no
// state of their own: what they need comes in through the board argument. They write through the
// int pointer without testing it, so it has to be non-null; GetInfo checks that before it calls.
// The static helpers below hold the steps that several rows share, and Build() joins them to
// identifiers.
struct CxpParams {
  using B = ZunBoardCXPPCIe;
  using Get = int (*)(B&, int*);
  using Set = int (*)(B&, int);
  // Either pointer may be null: GetInfo and SetInfo answer kNotSupported for a null handler, just
  // as for an identifier that has no row at all.
  struct Row {
    Get get;
    Set set;
  };

  // Stands in the set slot of rows whose value can't be changed. It answers 39, so a caller can
  // tell a known read-only identifier from an unknown one, which answers 45.
  static int ReadOnly(B&, int) { return kReadOnly; }
  // Leaves the caller's int untouched, and answers the same status as a null get.
  static int Unreadable(B&, int*) { return kNotSupported; }
  // Gives a get handler the live content of a register instead of a stored setting. The answer is
  // written whatever the status is, so a caller must look at the status before using the number.
  static int ReadInto(B& b, uint32_t offset, int* v) {
    // Starts at 0 so that the answer is defined even if the read leaves the variable alone.
    uint32_t value = 0;
    int st = b.Dev(b.master_.ReadRegister(2, offset, &value));
    *v = static_cast<int>(value);
    return st;
  }
  // For accepted sets with gaps, which a range test can't express: {0, 1, 3} takes 3 and refuses
  // 2. An empty set refuses every value.
  static bool In(int v, std::initializer_list<int> set) {
    for (int x : set)
      if (x == v) return true;
    return false;
  }
  // The limit for boards with the 8 ns unit is exactly eight times the other one: 0xFFFFFF8 / 8 =
  // 0x1FFFFFF. Divided by 8, the largest accepted time thus comes to the same 25-bit number on
  // both kinds of board.
  static int TimeLimit(const B& b) { return b.identity_.UsesTimeUnit8ns() ? 0xFFFFFF8 : 0x1FFFFFF; }
  // Signed on purpose: the rows compare it with an int, and an unsigned count would turn a
  // negative v into a large number in that comparison.
  static int Ports(const B& b) { return static_cast<int>(b.identity_.CxpPortCount()); }
  // Each power channel has its own block of 0x10000 addresses, chosen by the stored pocxpChannel.
  // With channel 2 and x = 0x10500 the address is 0x20000 + 0x10500 = 0x30500. The channel
  // therefore has to be set before a power row is used.
  static uint32_t Q(const B& b, uint32_t x) { return 0x10000 * static_cast<uint32_t>(b.S().pocxpChannel) + x; }

  // Stores a value; when `check` fails the old value is put back.
  template <class T, class F>
  static int StoreChecked(T& field, int v, F&& check) {
    // A copy, not a reference, because the next line overwrites the field.
    const T old = field;
    // The new value goes in before the check because the checks take no argument: they judge the
    // settings record as it would be with this value.
    field = static_cast<T>(v);
    int st = check();
    // Only this one field is put back. Anything else that `check` changes is left to the caller,
    // as in the trigger edge mode row, which restores the trigger frequency itself.
    if (st != kOk) field = old;
    return st;
  }

  // A PoCXP register read; `log` writes its line (channel, raw value, board).
  template <class Log>
  static int PowerRead(B& b, uint32_t x, int* v, int (*convert)(int16_t), Log&& log) {
    // Tested before any register access; a board without PoCXP gets no read and no log line, and
    // *v stays as it was.
    if (!b.identity_.HasPoCXP()) return kUnsupportedByFamily;
    uint32_t raw = 0;
    int st = b.Dev(b.master_.ReadRegister(2, Q(b, x), &raw));
    // Runs before the status is returned, so a failed read is logged too, with whatever `raw` then
    // holds.
    log(b.S().pocxpChannel, raw, b.name_);
    *v = convert(static_cast<int16_t>(raw & 0xFFFF));
    // The low 16 bits are taken as a signed number before the conversion: a raw 0xFFFF reaches
    // `convert` as -1, not 65535. The upper half of the register is dropped from the answer but
    // still appears in the log.
    return st;
  }

  // A float slot as an int answer: truncated, in double precision so that
  // every integer a set stored reads back as it was; values beyond the int
  // range (a configuration file may hold them) answer its nearest end.
  static int FloatAnswer(double x) {
    // NaN has to go first: std::clamp would hand it back unchanged, and casting NaN to int is
    // undefined.
    if (std::isnan(x)) return 0;
    // Both int limits are exact in double, so the cast that follows stays in range: 3000000000.0
    // is clamped to 2147483647. In float, INT_MAX would round up to 2147483648 and the cast would
    // overflow.
    return static_cast<int>(std::clamp(x, double{INT_MIN}, double{INT_MAX}));
  }

  // Board-sync lines first; the row's own writer runs only once they are set.
  static int AfterBoardSync(B& b, int (B::*write)()) {
    // A failure here ends the set with that status and the row's own writer is skipped. The value
    // itself has already been stored by the FIELD row.
    int st = b.WriteBoardSync();
    return st == kOk ? (b.*write)() : st;
  }

  // Shared by the four integration parameters; `index` is 0 to 3. Nothing is stored until the
  // checks have passed, so a refused value leaves the record as it was. The timing writer then
  // takes its values from the record, which is why the store comes first.
  static int IntegrationParam(B& b, int index, int v) {
    const bool ticks8 = b.identity_.UsesTimeUnit8ns();
    if (!ticks8 && (v < 0 || v > 0x1FFFFFF)) return kBad;
    if (index == 1 || index == 3) {
      // The smallest value accepted for the second and fourth parameter: 3 without the 8 ns unit,
      // 1440 with it on firmware type 7, 720 on other types. AdjustLoadedSettings repeats the 1440
      // and 720 limits for loaded files, so the two places have to change together.
      const int minimum = !ticks8 ? 3 : b.identity_.firmwareType == 7 ? 1440 : 720;
      if (v < minimum) {
        // The logged id is computed, which relies on the four parameter identifiers being
        // consecutive.
        ZUN_LOG(error, "ZunBoardCXPPCIe => fail to check intergration param, id: {}, val: {}.",
                VRN_INTEGRATION_PARAM1 + index, v);
        return kBad;
      }
    }
    b.S().integrationParam[index] = v;
    return b.WriteIntegrationTiming();
  }

  // Keeps the value as a float in the record but sends the register the integer converted by
  // Ticks, so the hardware value doesn't pass through float. The four registers lie 4 bytes apart:
  // index 1 goes to 0x10134.
  static int StrobeParam(B& b, int index, int v) {
    if (v < 0 || v > TimeLimit(b)) return kBad;
    b.S().strobeParam[index] = static_cast<float>(v);
    return b.Write(b.PortReg(0x10130 + 4 * index), b.Ticks(v));
  }

  // Answers the edge counter of one input, which is reachable only while an event function is
  // registered for that input. The falling class is tried first, so if both edges are registered
  // the falling count is the answer. With neither registered the result is kBad and *v is not
  // written.
  static int InputEdgeCount(B& b, int channel, int* v) {
    for (uint32_t cls : {VORN_EVENT_INPUT_FALLING_CLASS, VORN_EVENT_INPUT_RISING_CLASS}) {
      // The event type is the class plus one bit for the channel: channel 3 adds 8.
      const uint32_t type = cls + (1u << channel);
      auto c = b.Find(type);
      bool registered = false;
      if (c) {
        // The lock covers just the look at the function pointer and is released at the end of this
        // block, before the register is looked up and read.
        std::lock_guard g(c->mutex);
        registered = c->function != nullptr;
      }
      if (!registered) continue;
      uint32_t reg = 0, index = 0;
      // The call also delivers an index, which isn't needed for reading the counter.
      if (int st = b.GetIoEventRegister(type, &reg, &index); st != kOk) return st;
      return ReadInto(b, reg, v);
    }
    return kBad;
  }

  static std::map<uint32_t, Row> Build();
  static const std::map<uint32_t, Row>& Table();
};

namespace {

using B = ZunBoardCXPPCIe;
using P = CxpParams;

// Table rows. In the handlers `b` is the board, `s` its settings record and
// `v` the value of a set.
#define GET_AS(expr) [](B& b, int* v) -> int { [[maybe_unused]] auto& s = b.S(); *v = static_cast<int>(expr); return kOk; }
// Adds 0.5 before the truncation, so a stored 12.6 becomes 13.1 and answers 13. The sum is made in
// double, since in float the added half could be lost on large values.
#define GET_ROUNDED(expr) [](B& b, int* v) -> int { *v = P::FloatAnswer(double{b.S().expr} + 0.5); return kOk; }
// Variadic because handler bodies contain commas outside parentheses, for example in a declaration
// of two variables; the preprocessor would otherwise split such a body into several arguments.
#define SET_DO(...) [](B& b, int v) -> int { [[maybe_unused]] auto& s = b.S(); __VA_ARGS__ }
// Plain value: check, store, then `after` (a status).
#define FIELD(id, expr, accept, after)                                              \
  t[id] = {GET_AS(s.expr), SET_DO(if (!(accept)) return kBad;                       \
                                  s.expr = static_cast<std::remove_reference_t<decltype(s.expr)>>(v); \
                                  return (after);)}
// No range check and no register write: the set converts to float, stores and answers kOk.
#define FLOAT_FIELD(id, expr) \
  t[id] = {GET_ROUNDED(expr), SET_DO(s.expr = static_cast<float>(v); return kOk;)}
// The expression is evaluated at each get, so these rows follow the board's current state rather
// than a copy made when the table was built.
#define READ_ONLY(id, expr) t[id] = {GET_AS(expr), P::ReadOnly}

}  // namespace

// Fills the table by assignment, so a second row for the same identifier would silently replace
// the first. The handlers are lambdas without captures, as conversion to a function pointer
// demands; they can't use locals of this function such as `t` or a loop counter. In FIELD rows the
// `accept` and `after` expressions are pasted into the set and may use b, s and v. The value is
// stored before `after` runs and stays stored if `after` fails; rows that must roll back use
// StoreChecked.
std::map<uint32_t, CxpParams::Row> CxpParams::Build() {
  std::map<uint32_t, Row> t;

  // --- Image, format and buffers.
  t[VRN_IMAGE_WIDTH] = {GET_AS(s.imageWidth),
                        SET_DO(return P::StoreChecked(s.imageWidth, v, [&] { return b.CheckImageGeometry(); });)};
  t[VRN_IMAGE_HEIGHT] = {GET_AS(s.imageHeight), SET_DO({
                           const int old = s.imageHeight;
                           int st = P::StoreChecked(s.imageHeight, v, [&] { return b.CheckImageGeometry(); });
                           if (st == kOk && old != v) b.bufferSetupValid = 0;
                           return st;
                         })};
  t[VRN_DATA_FORMAT] = {GET_AS(grabcore::cl::DerivePixelInfo(s).bitsPerComponent), SET_DO({
                          if (!P::In(v, {8, 10, 12, 14, 16})) return kBad;
                          const int old = grabcore::cl::DerivePixelInfo(s).bitsPerComponent;
                          return P::StoreChecked(s.pixelDepth, v * (s.pixelDepth / old),
                                                 [&] { return b.CheckImageGeometry(); });
                        })};
  READ_ONLY(VRN_BUFFER_BITS_PER_PIXEL, grabcore::cl::DerivePixelInfo(s).bufferBitsPerPixel);
  // An accept of `true` takes any int, and an `after` of kOk means the set only stores the value.
  FIELD(VRN_TIME_OUT, timeout, true, kOk);
  t[VRN_SCAN_TYPE] = {GET_AS(s.scanType), SET_DO({
                        if (v != 0 && v != 1) return kBad;
                        int st = P::StoreChecked(s.scanType, v, [&] { return b.CheckImageGeometry(); });
                        return st == kOk ? b.WriteScanFormat() : st;
                      })};
  READ_ONLY(VRN_FPGA_VERSION, b.fpgaVersion_);
  READ_ONLY(0x10000008u, 0x1E000000u);
  // ImageBytes() is a 64-bit number. From 0x80000000 bytes on, the shift by 31 gives a non-zero
  // result and the get answers 0 with kBad; the two rows that follow still deliver such a size in
  // halves.
  t[VRN_FRAME_SIZE] = {[](B& b, int* v) -> int {
                         // 2 GiB and more do not fit the signed 32-bit answer.
                         const uint64_t size = b.ImageBytes();
                         *v = size >> 31 ? 0 : static_cast<int>(size);
                         return size >> 31 ? kBad : kOk;
                       },
                       P::ReadOnly};
  // Low and high half together give the full size: 5 GiB is 0x140000000, so this row answers
  // 0x40000000 and the next one 1. A low half with its top bit set arrives as a negative int and
  // has to be read as unsigned.
  READ_ONLY(VRN_FRAME_SIZE_LOW, b.ImageBytes() & 0xFFFFFFFF);
  READ_ONLY(VRN_FRAME_SIZE_HIGH, b.ImageBytes() >> 32);
  // Keeps the bits per component and changes the number of channels, so the new depth is computed
  // while the record still holds the old type. Depth and type belong together: both are saved
  // first and both are put back if the geometry check or the JPEG writer fails.
  t[VRN_IMAGE_TYPE] = {GET_AS(s.imageType), SET_DO({
                         if (v < 0 || v > 4) return kBad;
                         const int oldType = s.imageType, oldDepth = s.pixelDepth;
                         s.pixelDepth = grabcore::cl::ChannelsOfImageType(v) *
                                        grabcore::cl::DerivePixelInfo(s).bitsPerComponent;
                         s.imageType = v;
                         int st = b.CheckImageGeometry();
                         if (st == kOk) st = b.WriteJpeg();
                         if (st != kOk) s.imageType = oldType, s.pixelDepth = oldDepth;
                         return st;
                       })};
  // The slot count itself is changed by SetFrameBufferCount. The image size registers are written
  // afterwards, and only when that succeeded and the board is open.
  t[VRN_FRAME_BUFFER_COUNT] = {GET_AS(b.SlotCount()), SET_DO({
                                 int st = b.SetFrameBufferCount(static_cast<uint32_t>(v));
                                 return st == kOk && b.open_ ? b.WriteImageSize() : st;
                               })};
  t[0x1000000Cu] = {GET_AS(b.bookkeepingMode_), SET_DO(if (v < 0 || v > 2) return kBad;
                                                       b.bookkeepingMode_ = static_cast<uint32_t>(v); return kOk;)};
  // Refused while the board grabs, and this test comes before the value check, so even an invalid
  // value answers kBusy then.
  t[0x1000000Du] = {GET_AS(b.autoRelease_.load()), SET_DO(if (b.IsGrabbing()) return kBusy;
                                                          if (v != 0 && v != 1) return kBad;
                                                          b.autoRelease_ = static_cast<uint32_t>(v); return kOk;)};
  t[0x1000000Eu] = {GET_AS(b.asyncStart_.load()), SET_DO(if (v != 0 && v != 1) return kBad;
                                                         b.asyncStart_ = static_cast<uint32_t>(v); return kOk;)};
  // Creates the four rows with their common set; the gets follow one by one, because a lambda
  // without captures can't carry the loop index.
  for (uint32_t i = 0; i < 4; ++i) t[0x1000000Fu + i] = {nullptr, P::ReadOnly};
  t[0x1000000Fu].get = GET_AS(b.snapshots_[0]);
  t[0x10000010u].get = GET_AS(b.snapshots_[1]);
  t[0x10000011u].get = GET_AS(b.snapshots_[2]);
  t[0x10000012u].get = GET_AS(b.snapshots_[3]);
  FIELD(VRN_TAP_NUMBER, tapNumber, v == 1 || v == 2, b.WriteScanFormat());
  // Arrangement 2 and packed transfer exclude each other. This row refuses 2 while packing is on,
  // and the packed transfer row refuses 1 while the arrangement is 2, so a change to the rule has
  // to be made in both.
  FIELD(VRN_TAP_ARRANGEMENT, tapArrangement, !(v == 2 && s.dataPackedTransfer == 1), b.WriteScanFormat());
  FIELD(VRN_BAYER_PATTERN, bayerPattern, v >= 0 && v <= 4, kOk);
  t[VRN_PCIE_KERNAL_BLOCK_SIZE] = {GET_AS(b.ddrSize_), SET_DO(b.ddrSize_ = static_cast<uint32_t>(v); return kOk;)};
  FIELD(VRN_IMAGE_ROI_X, imageRoiOffsetX, true, kOk);
  FIELD(VRN_IMAGE_OFFSET_X, imageOffsetX, true, kOk);
  // A changed factor marks the buffer setup as no longer valid, while setting the same value again
  // leaves the mark alone. The mark is cleared before the geometry check, so it stays cleared even
  // if the new factor is refused.
  t[VRN_THUMBNAIL_SIZE_FACTOR] = {GET_AS(s.thumbnailSizeFactor), SET_DO({
                                    if (!b.identity_.HasThumbnail()) return kNotSupported;
                                    if (v != s.thumbnailSizeFactor) b.bufferSetupValid = 0;
                                    return P::StoreChecked(s.thumbnailSizeFactor, v,
                                                           [&] { return b.CheckImageGeometry(); });
                                  })};
  t[VRN_JPEG_COMPRESS_ENABLE] = {GET_AS(s.jpegCompressEnable), SET_DO({
                                   if (!b.identity_.HasJpegCompression()) return kNotSupported;
                                   if (v != 0 && v != 1) return kBad;
                                   if (v != s.jpegCompressEnable) b.bufferSetupValid = 0;
                                   return P::StoreChecked(s.jpegCompressEnable, v, [&] {
                                     int st = b.CheckImageGeometry();
                                     // The JPEG registers are written inside the check, so a
                                     // failure of that write also brings back the old enable
                                     // value.
                                     return st == kOk ? b.WriteJpeg() : st;
                                   });
                                 })};
  t[VRN_JPEG_COMPRESS_QUALITY] = {GET_AS(s.jpegCompressQuality), SET_DO({
                                    if (!b.identity_.HasThumbnail()) return kNotSupported;
                                    if (v < 0 || v > 100) return kBad;
                                    s.jpegCompressQuality = v;
                                    return b.WriteJpeg();
                                  })};
  // Switching off is accepted on every family; only v = 1 needs the packed transfer feature and a
  // tap arrangement other than 2. Firmware type 0 has the switch at the fixed address 0x210, other
  // types at an address obtained from CamReg.
  t[VRN_CXP_DATA_PACKED_TRANSFER] = {GET_AS(s.dataPackedTransfer), SET_DO({
                                       if (v != 0 && v != 1) return kBad;
                                       if (v == 1 && s.tapArrangement == 2) return kBad;
                                       if (v == 1 && !b.identity_.HasPackedTransfer()) return kUnsupportedByFamily;
                                       s.dataPackedTransfer = v;
                                       b.Write(b.identity_.firmwareType == 0 ? 0x210 : b.CamReg(0x100068),
                                               static_cast<uint32_t>(v));
                                       return kOk;
                                     })};

  // --- Acquisition, trigger and timing.
  FLOAT_FIELD(VRN_PIXEL_CLOCK, pixelClock);
  FIELD(VRN_DATA_VALID_ENABLE, dataValidEnable, true, kOk);
  FIELD(VRN_CC1_SOURCE, ccSource[0], v >= 0 && v <= 5, kOk);
  FIELD(VRN_CC2_SOURCE, ccSource[1], v >= 0 && v <= 5, kOk);
  FIELD(VRN_CC3_SOURCE, ccSource[2], v >= 0 && v <= 5, kOk);
  FIELD(VRN_CC4_SOURCE, ccSource[3], v >= 0 && v <= 5, kOk);
  // Mode 3 depends on the camera sync trigger, so a board without it answers kNotSupported, while
  // a number outside 0 to 3 answers kBad on any board.
  t[VRN_BOARD_TRIGGER_MODE] = {GET_AS(s.boardTriggerMode), SET_DO({
                                 if (v < 0 || v > 3) return kBad;
                                 if (v == 3 && !b.identity_.HasCameraSyncTrigger()) return kNotSupported;
                                 s.boardTriggerMode = v;
                                 return b.WriteTriggerMode();
                               })};
  // The list leaves out 2. After the store the board-sync lines are written first and the trigger
  // source second.
  FIELD(VRN_BOARD_TRIGGER_SOURCE, boardTriggerSource, P::In(v, {0, 1, 3, 4, 5, 6, 7, 8}),
        P::AfterBoardSync(b, &B::WriteTriggerSource));
  FIELD(VRN_INTEGRATION_TRIGGER_SOURCE, integrationTriggerSource, P::In(v, {0, 1, 2, 5, 7, 8, 9, 10}),
        P::AfterBoardSync(b, &B::WriteIntegration));
  t[VRN_INTEGRATION_TRIGGER_FREQUENCY] = {GET_ROUNDED(internalTriggerFrequency),
                                          SET_DO(s.internalTriggerFrequency = static_cast<float>(v);
                                                 return b.WriteLineTriggerFrequency();)};
  // Sources 0 to 13 except 10, which lies inside the range but is refused.
  FIELD(VRN_STROBE_TRIGGER_SOURCE, strobeTriggerSource, v >= 0 && v <= 13 && v != 10,
        P::AfterBoardSync(b, &B::WriteStrobe));
  FIELD(VRN_INTEGRATION_METHOD, integrationMethod, v >= 0 && v <= 4, b.WriteIntegration());
  t[VRN_INTEGRATION_PARAM1] = {GET_AS(s.integrationParam[0]), SET_DO(return P::IntegrationParam(b, 0, v);)};
  t[VRN_INTEGRATION_PARAM2] = {GET_AS(s.integrationParam[1]), SET_DO(return P::IntegrationParam(b, 1, v);)};
  t[VRN_INTEGRATION_PARAM3] = {GET_AS(s.integrationParam[2]), SET_DO(return P::IntegrationParam(b, 2, v);)};
  t[VRN_INTEGRATION_PARAM4] = {GET_AS(s.integrationParam[3]), SET_DO(return P::IntegrationParam(b, 3, v);)};
  FIELD(VRN_INTEGRATION_POLARITY1, integrationPolarity[0], v == 0 || v == 1, b.WriteIntegration());
  FIELD(VRN_INTEGRATION_POLARITY2, integrationPolarity[1], v == 0 || v == 1, b.WriteIntegration());
  // 0 is the one method accepted, so in practice this set just runs the strobe writer again.
  FIELD(VRN_STROBE_METHOD, strobeMethod, v == 0, b.WriteStrobe());
  // Strobe times read back truncated.
  t[VRN_STROBE_PARAM1] = {GET_AS(P::FloatAnswer(s.strobeParam[0])), SET_DO(return P::StrobeParam(b, 0, v);)};
  t[VRN_STROBE_PARAM2] = {GET_AS(P::FloatAnswer(s.strobeParam[1])), SET_DO(return P::StrobeParam(b, 1, v);)};
  t[VRN_STROBE_PARAM3] = {GET_AS(P::FloatAnswer(s.strobeParam[2])), SET_DO(return P::StrobeParam(b, 2, v);)};
  t[VRN_STROBE_PARAM4] = {GET_AS(P::FloatAnswer(s.strobeParam[3])), SET_DO(return P::StrobeParam(b, 3, v);)};
  FIELD(VRN_STROBE_POLARITY, strobePolarity, v == 0 || v == 1, b.WriteStrobe());
  // An unacceptable value answers kReadOnly (39) in the rows for software trigger mode, width,
  // period, count, delay and polarity, where FIELD rows answer kBad (4). Callers that tell the
  // codes apart have to allow for both.
  t[VRN_SOFTWARE_TRIGGER_SYNC_MODE] = {GET_AS(s.softwareTriggerSyncMode), SET_DO({
                                         if (b.IsGrabbing()) return kBusy;
                                         if (v != 0 && v != 1) return kReadOnly;
                                         s.softwareTriggerSyncMode = v;
                                         return b.WriteIntegrationTiming();
                                       })};
  t[VRN_SOFTWARE_TRIGGER_WIDTH] = {GET_AS(s.softwareTriggerWidth), SET_DO({
                                     if (v <= 0) return kReadOnly;
                                     s.softwareTriggerWidth = v;
                                     return b.Write(b.PortReg(0x10184), b.Ticks(v));
                                   })};
  t[VRN_SOFTWARE_TRIGGER_PERIOD] = {GET_AS(s.softwareTriggerPeriod),
                                    SET_DO(if (v < 1) return kReadOnly; s.softwareTriggerPeriod = v; return kOk;)};
  t[VRN_SOFTWARE_TRIGGER_COUNT] = {GET_AS(s.softwareTriggerCount), SET_DO(if (b.IsGrabbing()) return kBusy;
                                                                          if (v < 1) return kReadOnly;
                                                                          s.softwareTriggerCount = v; return kOk;)};
  // A command rather than a setting: the set ignores v and writes 1, and the get answers a
  // constant 1 without touching the board.
  t[0x10000060u] = {GET_AS(1), SET_DO(return b.Write(b.PortReg(0x10150), 1);)};
  t[VRN_SOFTWARE_TRIGGER_DELAY] = {GET_AS(s.softwareTriggerDelay), SET_DO({
                                     if (v < 0) return kReadOnly;
                                     s.softwareTriggerDelay = v;
                                     return b.Write(b.PortReg(0x10180), b.Ticks(v));
                                   })};
  t[VRN_SFOTWARE_TRIGGER_POLARITY] = {GET_AS(s.softwareTriggerPolarity), SET_DO({
                                        if (v != 0 && v != 1) return kReadOnly;
                                        s.softwareTriggerPolarity = v;
                                        return b.Write(b.PortReg(0x10188), static_cast<uint32_t>(v));
                                      })};
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY, hardwareTriggerInputDelay[0], true, b.WriteTriggerSource());
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY, hardwareTriggerInputDelay[1], true, b.WriteTriggerSource());
  // The register holds the count minus one: 10 frames per trigger are stored as 10 and written as
  // 9. Its address depends on the firmware type, 0x10014 for type 0 and 0x10144 for the others.
  t[VRN_BOARD_TRIGGER_OUTTER_MODE_FRAME_COUNT] = {
      GET_AS(s.framesPerTrigger), SET_DO({
        if (v < 0 || v > 0xFFFF) return kBad;
        s.framesPerTrigger = v;
        b.Write(b.PortReg(b.identity_.firmwareType == 0 ? 0x10014 : 0x10144), static_cast<uint32_t>(v - 1));
        return kOk;
      })};
  FIELD(0x30000001u, cxpTestImage, v >= 0 && v <= 4, kOk);
  t[VRN_CXP_TRIGGER_OUTPUT_SELECTOR] = {GET_AS(s.cxpTriggerOutputSelector), SET_DO({
                                          if (v == 3 || v == 4) {
                                            // Selectors 3 and 4 exist only with board sync. They
                                            // are tested ahead of the general range so that a
                                            // board without it answers kNotSupported instead of
                                            // kBad.
                                            if (!b.identity_.HasBoardSync()) return kNotSupported;
                                          } else if (v < 0 || v > 2) {
                                            return kBad;
                                          }
                                          s.cxpTriggerOutputSelector = v;
                                          if (int st = b.WriteBoardSync(); st != kOk) return st;
                                          return b.Write(b.PortReg(0x10104), static_cast<uint32_t>(v));
                                        })};
  FIELD(VRN_CXP_FRAME_BURST_COUNT, frameBurstCount, true, b.Write(b.PortReg(0x10154), static_cast<uint32_t>(v)));
  // The limit depends on the board's time unit, so one and the same period can be accepted on one
  // board and refused on another.
  FIELD(VRN_CXP_FRAME_BURST_PERIOD, frameBurstPeriod, v >= 0 && v <= P::TimeLimit(b),
        b.Write(b.PortReg(0x10158), b.Ticks(v)));
  t[VRN_CXP_TRIG_EDGE_MODE] = {GET_AS(s.trigEdgeMode), SET_DO({
                                 if (v != 0 && v != 1) return kBad;
                                 if (!b.identity_.HasTriggerEdgeMode()) {
                                   // The stored mode is forced to 0 on such a board, so a later
                                   // get answers 0 whatever the record held before. The set still
                                   // reports the missing feature, even for v = 0.
                                   s.trigEdgeMode = 0;
                                   return kUnsupportedByFamily;
                                 }
                                 const float frequency = s.internalTriggerFrequency;
                                 int st = P::StoreChecked(s.trigEdgeMode, v, [&] { return b.WriteLineTriggerFrequency(); });
                                 if (st != kOk) {
                                   // StoreChecked has put back the mode only. The frequency was
                                   // saved before the writer ran and is restored here, so that
                                   // mode and frequency remain the pair they were.
                                   s.internalTriggerFrequency = frequency;
                                   return st;
                                 }
                                 return b.Write(b.PortReg(0x1001C), static_cast<uint32_t>(v));
                               })};
  // The level is stored on any SFP model, but firmware type 0 gets no register write.
  t[VRN_CXP_TRIG_LEVEL] = {GET_AS(s.trigLevel), SET_DO({
                             if (!b.identity_.IsSfpModel()) return kUnsupportedByFamily;
                             if (v < 0 || v > 3) return kBad;
                             s.trigLevel = v;
                             if (b.identity_.firmwareType != 0) b.Write(b.PortReg(0x10190), static_cast<uint32_t>(v));
                             return kOk;
                           })};
  t[VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE] = {GET_AS(s.cameraSyncTriggerSource), SET_DO({
                                             if (!b.identity_.HasCameraSyncTrigger()) return kNotSupported;
                                             if (v < 0 || v > 6) return kBad;
                                             s.cameraSyncTriggerSource = v;
                                             return b.WriteCameraSync();
                                           })};
  // Ports count from 0: with four ports the accepted channels are 0 to 3.
  t[VRN_CXP_CAMERA_SYNC_TRIGGER_SOURCE_CHANNEL] = {GET_AS(s.cameraSyncTriggerSourceChannel), SET_DO({
                                                     if (!b.identity_.HasCameraSyncTrigger()) return kNotSupported;
                                                     if (v < 0 || v >= P::Ports(b)) return kBad;
                                                     s.cameraSyncTriggerSourceChannel = v;
                                                     return b.WriteCameraSync();
                                                   })};

  // --- Inputs, outputs and board synchronisation.
  FIELD(VRN_GENERAL_INPUT1_SAMPLE_MODE, generalInputSampleMode[0], true, kOk);
  FIELD(VRN_GENERAL_INPUT1_PROTECT_MODE, generalInputProtectMode[0], true, kOk);
  FLOAT_FIELD(0x10000020u, generalInputMinimumInterval[0]);
  FIELD(VRN_GENERAL_INPUT2_SAMPLE_MODE, generalInputSampleMode[1], true, kOk);
  FIELD(VRN_GENERAL_INPUT2_PROTECT_MODE, generalInputProtectMode[1], true, kOk);
  FLOAT_FIELD(0x10000023u, generalInputMinimumInterval[1]);
  FIELD(VRN_SHAFT_ENCODER1_PROTECT_MODE, shaftEncoder1ProtectMode, true, kOk);
  FLOAT_FIELD(VRN_SHAFT_ENCODER1_MINIMUM_INTERVAL, shaftEncoder1MinimumInterval);
  // In the four board-sync rows the feature test comes before the value test, so a board without
  // board sync answers kNotSupported for any value. One writer serves both lines, sending source
  // and polarity from the record.
  t[VRN_BOARD_SYNC_OUTPUT1_SOURCE] = {GET_AS(s.boardSyncOutputSource[0]), SET_DO({
                                        if (!b.identity_.HasBoardSync()) return kNotSupported;
                                        if (v < 0 || v > 9) return kBad;
                                        s.boardSyncOutputSource[0] = v;
                                        return b.WriteBoardSync();
                                      })};
  t[VRN_BOARD_SYNC_OUTPUT2_SOURCE] = {GET_AS(s.boardSyncOutputSource[1]), SET_DO({
                                        if (!b.identity_.HasBoardSync()) return kNotSupported;
                                        if (v < 0 || v > 9) return kBad;
                                        s.boardSyncOutputSource[1] = v;
                                        return b.WriteBoardSync();
                                      })};
  t[VRN_CXP_BOARD_SYNC1_POLARITY] = {GET_AS(s.boardSyncPolarity[0]), SET_DO({
                                       if (!b.identity_.HasBoardSync()) return kNotSupported;
                                       if (v != 0 && v != 1) return kBad;
                                       s.boardSyncPolarity[0] = v;
                                       return b.WriteBoardSync();
                                     })};
  t[VRN_CXP_BOARD_SYNC2_POLARITY] = {GET_AS(s.boardSyncPolarity[1]), SET_DO({
                                       if (!b.identity_.HasBoardSync()) return kNotSupported;
                                       if (v != 0 && v != 1) return kBad;
                                       s.boardSyncPolarity[1] = v;
                                       return b.WriteBoardSync();
                                     })};
  FIELD(VRN_GENERAL_OUTPUT1_SOURCE, generalOutputSource[0], v >= 0 && v <= 9,
        P::AfterBoardSync(b, &B::WriteGeneralOutputs));
  FIELD(VRN_GENERAL_OUTPUT2_SOURCE, generalOutputSource[1], v >= 0 && v <= 9,
        P::AfterBoardSync(b, &B::WriteGeneralOutputs));
  FIELD(VRN_GENERAL_OUTPUT1_POLARITY, generalOutputPolarity[0], v == 0 || v == 1, b.WriteGeneralOutputs());
  FIELD(VRN_GENERAL_OUTPUT2_POLARITY, generalOutputPolarity[1], v == 0 || v == 1, b.WriteGeneralOutputs());
  FLOAT_FIELD(VRN_GENERAL_OUTPUT1_DELAY, generalOutputDelay[0]);
  FLOAT_FIELD(VRN_GENERAL_OUTPUT2_DELAY, generalOutputDelay[1]);
  FIELD(VRN_GENERAL_INPUT1_TRIGGER_MODE, generalInputTriggerMode[0], v == 0 || v == 1, b.WriteGeneralInputs());
  FIELD(VRN_GENERAL_INPUT2_TRIGGER_MODE, generalInputTriggerMode[1], v == 0 || v == 1, b.WriteGeneralInputs());
  FIELD(VRN_BOARD_SYNC1_TRIGGER_MODE, boardSyncTriggerMode[0], true, kOk);
  FIELD(VRN_BOARD_SYNC2_TRIGGER_MODE, boardSyncTriggerMode[1], true, kOk);
  FIELD(VRN_LVAL_FILTER, lineValidFilter, v == 0 || v == 1, kOk);
  FIELD(VRN_FPGA_EXTERNAL_TRIGGER_TIMEOUT, externalLineTimeoutFactor, true, kOk);
  FIELD(VRN_GENERAL_INPUT1_POLARITY, generalInputPolarity[0], v == 0 || v == 1, b.WriteGeneralInputs());
  FIELD(VRN_GENERAL_INPUT2_POLARITY, generalInputPolarity[1], v == 0 || v == 1, b.WriteGeneralInputs());
  FIELD(VRN_GENERAL_INPUT1_MIN_WIDTH, generalInputMinWidth[0], v <= 1000000000, b.WriteGeneralInputs());
  FIELD(VRN_GENERAL_INPUT2_MIN_WIDTH, generalInputMinWidth[1], v <= 1000000000, b.WriteGeneralInputs());
  FIELD(VRN_CHECK_FRAME_VALID_SIGNAL, checkFrameValid, true, kOk);
  // The comma expression copies the interval to the board's own statusPollMs_ and then yields kOk
  // as the status. LoadConfigurationFromFile makes the same copy after a load.
  FIELD(0x10000065u, cameraStatusInterval, true, (b.statusPollMs_ = static_cast<uint32_t>(v), kOk));
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT_DELAY_MODE, hardwareTriggerDelayMode, v == 0 || v == 1, kOk);
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT1_DELAY_IN_LINES, hardwareTriggerDelayLines[0], v >= 0 && v <= 0xFFFF, kOk);
  FIELD(VRN_HARDWARE_TRIGGER_GENERAL_INPUT2_DELAY_IN_LINES, hardwareTriggerDelayLines[1], v >= 0 && v <= 0xFFFF, kOk);
  FIELD(VRN_CXP_GENERAL_OUTPUT1_THRESHOLD, generalOutputThreshold[0], v == 0 || v == 1, b.WriteGeneralOutputs());
  FIELD(VRN_CXP_GENERAL_OUTPUT2_THRESHOLD, generalOutputThreshold[1], v == 0 || v == 1, b.WriteGeneralOutputs());
  FIELD(0x30000026u, generalInputThreshold, v == 0 || v == 1, kOk);
  FIELD(VRN_CXP_GENERAL_OUTPUT1_SOURCE_CHANNEL, generalOutputSourceChannel[0], v >= 0 && v < P::Ports(b),
        b.WriteGeneralOutputs());
  FIELD(VRN_CXP_GENERAL_OUTPUT2_SOURCE_CHANNEL, generalOutputSourceChannel[1], v >= 0 && v < P::Ports(b),
        b.WriteGeneralOutputs());
  // Type 1 is accepted on every board, type 0 only where the input types aren't fixed.
  FIELD(VRN_CXP_GENERAL_INPUT1_TYPE, generalInputType[0], v == 1 || (v == 0 && !b.identity_.FixedInputTypes()),
        b.WriteInputTypes());
  FIELD(VRN_CXP_GENERAL_INPUT2_TYPE, generalInputType[1], v == 1 || (v == 0 && !b.identity_.FixedInputTypes()),
        b.WriteInputTypes());
  // Chooses the port whose link values the last three rows of the table answer; it is stored only,
  // with no register write.
  FIELD(0x3000002Bu, channelSelector, v >= 0 && v < P::Ports(b), kOk);
  // This row and the next three cover the registers 0x318, 0x31C, 0x320 and 0x324. The get reads
  // the register live, while the set ignores the value passed in and writes 1.
  t[0x30000039u] = {[](B& b, int* v) { return b.identity_.HasBoardSync() ? P::ReadInto(b, 0x318, v) : kNotSupported; },
                    [](B& b, int) { return b.identity_.HasBoardSync() ? (b.Write(0x318, 1), kOk) : kNotSupported; }};
  t[0x3000003Au] = {[](B& b, int* v) { return b.identity_.HasBoardSync() ? P::ReadInto(b, 0x31C, v) : kNotSupported; },
                    [](B& b, int) { return b.identity_.HasBoardSync() ? (b.Write(0x31C, 1), kOk) : kNotSupported; }};
  t[0x3000003Bu] = {[](B& b, int* v) { return b.identity_.HasBoardSync() ? P::ReadInto(b, 0x320, v) : kNotSupported; },
                    [](B& b, int) { return b.identity_.HasBoardSync() ? (b.Write(0x320, 1), kOk) : kNotSupported; }};
  t[0x3000003Cu] = {[](B& b, int* v) { return b.identity_.HasBoardSync() ? P::ReadInto(b, 0x324, v) : kNotSupported; },
                    [](B& b, int) { return b.identity_.HasBoardSync() ? (b.Write(0x324, 1), kOk) : kNotSupported; }};

  // --- Shaft encoder.
  FIELD(VRN_SHAFT_ENCODER1_PULSE_DROP, shaftEncoder1PulseDrop, v >= 0 && v <= 0xFFFF, b.WriteShaftEncoder());
  FIELD(VRN_SHAFT_ENCODER1_CHANNEL, shaftEncoderChannel, v == 0 || v == 1, b.WriteShaftEncoder());
  FIELD(VRN_SHAFT_ENCODER1_MULTIPlY_FACTOR, shaftEncoderMultiplyFactor, v >= 0 && v <= 15, b.WriteShaftEncoder());
  FIELD(VRN_SHAFT_ENCODER1_MIN_WIDTH, shaftEncoder1MinWidth, v >= 50, kOk);
  FIELD(VRN_SHAFT_ENCODER1_VALID_DIRECTION, shaftEncoder1ValidDirection, true, kOk);
  FIELD(VRN_SHAFT_ENCODER1_REVERSE_COMPENSATION, shaftEncoder1ReverseCompensation, true, kOk);
  FIELD(VRN_SHAFT_ENCODER1_QUAD_FREQUENCY_SOURCE_TYPE, shaftEncoderQuadFrequencySourceType, v == 0 || v == 1, kOk);
  // The cast to unsigned checks both ends at once: -1 becomes 4294967295 and is refused. The
  // register takes the value divided by 8 with the remainder dropped, so 100 is written as 12,
  // while a get still answers 100 from the record.
  FIELD(VRN_CXP_SHAFT_ENCODER_DEBOUNCE, shaftEncoderDebounce, static_cast<uint32_t>(v) <= 1000000000u,
        b.Write(b.PortReg(0x10138), static_cast<uint32_t>(v) / 8));
  FIELD(VRN_CXP_SHAFT_ENCODER_TICK_MODE, shaftEncoderTickMode, v == 0 || v == 1,
        b.Write(b.PortReg(0x10160), static_cast<uint32_t>(v)));
  FIELD(VRN_CXP_SHAFT_ENCODER_TICK_MAX, shaftEncoderTickMax, true, b.Write(b.PortReg(0x10164), static_cast<uint32_t>(v)));
  // A command: the value is ignored and 1 is written. There is nothing to read back, hence
  // Unreadable as its get.
  t[VRN_CXP_SHAFT_ENCODER_TICK_RESET] = {P::Unreadable, SET_DO(return b.Write(b.PortReg(0x10168), 1);)};
  FIELD(VRN_CXP_SHAFT_ENCODER_REVERSE_MODE, shaftEncoderTickReverseMode, v >= 0 && v <= 2,
        b.Write(b.PortReg(0x10170), static_cast<uint32_t>(v)));
  FIELD(VRN_CXP_SHAFT_ENCODER_REVERSE_MAX, shaftEncoderTickReverseMax, true,
        b.Write(b.PortReg(0x10174), static_cast<uint32_t>(v)));
  t[VRN_CXP_SHAFT_ENCODER_REVERSE_RESET] = {P::Unreadable, SET_DO(return b.Write(b.PortReg(0x10178), 1);)};
  // Read from the board at each get, not from the record, so two gets in a row may differ while
  // the encoder moves.
  t[VRN_CXP_SHAFT_ENCODER_TICK_COUNT] = {[](B& b, int* v) { return P::ReadInto(b, b.PortReg(0x1016C), v); }, P::ReadOnly};
  t[VRN_CXP_SHAFT_ENCODER_REVERSE_COUNT] = {[](B& b, int* v) { return P::ReadInto(b, b.PortReg(0x1017C), v); },
                                            P::ReadOnly};

  // --- Power over CoaXPress and board values.
  t[VRN_CXP_POWER_SWITCH] = {
      [](B& b, int* v) -> int {
        // The answer is the last state set for the selected channel, kept by the board object, not
        // a register read. The mask keeps the index within 0 to 7. The set takes just the lowest
        // bit of its value, so 3 switches on and 2 switches off.
        if (!b.identity_.HasPoCXP()) return kUnsupportedByFamily;
        *v = static_cast<int>(b.powerSwitch_[b.S().pocxpChannel & 7]);
        return kOk;
      },
      SET_DO({
        if (!b.identity_.HasPoCXP()) return kUnsupportedByFamily;
        b.powerSwitch_[s.pocxpChannel & 7] = static_cast<uint32_t>(v) & 1;
        b.Write(P::Q(b, 0x10500), static_cast<uint32_t>(v) & 1);
        return kOk;
      })};
  t[VRN_CXP_POWER_STATUS] = {[](B& b, int* v) -> int {
                               if (!b.identity_.HasPoCXP()) return kUnsupportedByFamily;
                               return P::ReadInto(b, P::Q(b, 0x10504), v);
                             },
                             P::ReadOnly};
  t[VRN_CXP_SENSE_CURRENT] = {[](B& b, int* v) {
                                // Each count stands for 25 units of the answer: a raw 40 gives
                                // 1000, and a raw 0xFFFF, being -1, gives -25.
                                return P::PowerRead(b, 0x10518, v, [](int16_t r) { return r * 25; },
                                                    [](int ch, uint32_t raw, const std::string& name) {
                                                      ZUN_LOG(info,
                                                              "ZunBoardCXPPCIe => get sense current: {}, state: "
                                                              "{:#x}, board: {}.",
                                                              ch, raw, name);
                                                    });
                              },
                              P::ReadOnly};
  t[VRN_CXP_BUS_VOLTAGE] = {[](B& b, int* v) {
                              // Scales by 1.25 in integers, so the multiplication has to come
                              // first: 19 * 5 / 4 = 23, whereas 5 / 4 on its own would be 1. The
                              // int16_t is widened to int beforehand, so the product can't
                              // overflow.
                              return P::PowerRead(b, 0x1051C, v, [](int16_t r) { return r * 5 / 4; },
                                                  [](int ch, uint32_t raw, const std::string& name) {
                                                    ZUN_LOG(info,
                                                            "ZunBoardCXPPCIe => get sense voltage: {}, state: {:#x}, "
                                                            "board: {}.",
                                                            ch, raw, name);
                                                  });
                            },
                            P::ReadOnly};
  t[VRN_CXP_PoCXP_LOCKED_VOLTAGE] = {[](B& b, int* v) {
                                       // This register needs no scaling; the conversion merely
                                       // widens the signed 16-bit value.
                                       return P::PowerRead(b, 0x10524, v, [](int16_t r) { return static_cast<int>(r); },
                                                           [](int ch, uint32_t raw, const std::string& name) {
                                                             ZUN_LOG(info,
                                                                     "ZunBoardCXPPCIe => get locked voltage: {}, "
                                                                     "state: {:#x}, board: {}.",
                                                                     ch, raw, name);
                                                           });
                                     },
                                     P::ReadOnly};
  // OCP reset and four unnamed PoCXP commands read back 1.
  for (uint32_t id = 0x30000009u; id <= 0x3000000Du; ++id) {
    // One lambda serves all five identifiers, since the answer doesn't depend on which of them was
    // asked.
    t[id].get = [](B& b, int* v) -> int {
      if (!b.identity_.HasPoCXP()) return kUnsupportedByFamily;
      *v = 1;
      return kOk;
    };
  }
  // The register addresses don't follow the order of the identifiers: the first command uses
  // 0x10520, the other four 0x10508 to 0x10514. They therefore can't be computed from the id. Each
  // of these sets passes v on unchanged.
  t[0x30000009u].set = SET_DO(return b.identity_.HasPoCXP() ? b.Write(P::Q(b, 0x10520), v) : kUnsupportedByFamily;);
  t[0x3000000Au].set = SET_DO(return b.identity_.HasPoCXP() ? b.Write(P::Q(b, 0x10508), v) : kUnsupportedByFamily;);
  t[0x3000000Bu].set = SET_DO(return b.identity_.HasPoCXP() ? b.Write(P::Q(b, 0x1050C), v) : kUnsupportedByFamily;);
  t[0x3000000Cu].set = SET_DO(return b.identity_.HasPoCXP() ? b.Write(P::Q(b, 0x10510), v) : kUnsupportedByFamily;);
  t[0x3000000Du].set = SET_DO(return b.identity_.HasPoCXP() ? b.Write(P::Q(b, 0x10514), v) : kUnsupportedByFamily;);
  // Selects the channel for all the power rows, through Q() and powerSwitch_. It is plain shared
  // state of the board, so callers that work on different channels have to keep the selection and
  // the access that follows together.
  t[VRN_CXP_PoCXP_CHANNEL] = {GET_AS(s.pocxpChannel), SET_DO({
                                if (!b.identity_.HasPoCXP()) return kUnsupportedByFamily;
                                if (v < 0 || v >= P::Ports(b)) return kBad;
                                s.pocxpChannel = v;
                                return kOk;
                              })};
  t[VRN_CXP_VOLTAGE_SUPPLY_STATUS] = {[](B& b, int* v) { *v = 0; return P::ReadInto(b, 0x80, v); }, P::ReadOnly};
  t[0x3000000Eu] = {[](B& b, int* v) { return P::ReadInto(b, 0x34, v); }, P::ReadOnly};
  // Zero is refused here as well; the accepted values are 1 to 31.
  t[0x3000000Fu] = {[](B& b, int* v) { return P::ReadInto(b, 0x38, v); },
                    SET_DO(if (v < 1 || v > 31) return kBad; return b.Write(0x38, static_cast<uint32_t>(v));)};
  READ_ONLY(0x10000045u, b.identity_.version);
  // Known identifiers without a value: a get answers kNotSupported and a set kReadOnly. Without
  // these rows a set would answer kNotSupported too.
  t[0x10000047u] = t[0x10000048u] = t[0x10000055u] = t[0x20000004u] = {P::Unreadable, P::ReadOnly};
  READ_ONLY(0x10000063u, b.IsGrabbing() ? 1 : 0);
  t[0x10000077u] = {[](B& b, int* v) -> int {
                      // The buffer number has a meaning only during a callback on the message
                      // thread. The thread is compared first, so any other thread returns without
                      // looking at currentCallbackBuffer; a negative number means that no buffer
                      // is current.
                      if (std::this_thread::get_id() != b.messageThread_.load() || b.currentCallbackBuffer < 0)
                        return kWrongThread;
                      *v = b.currentCallbackBuffer;
                      return kOk;
                    },
                    P::ReadOnly};
  READ_ONLY(VRN_FPGA_SERIAL_NUMBER, b.serial_[0]);
  // The null set makes SetInfo answer kNotSupported here, unlike the serial number row above,
  // which answers kReadOnly.
  t[0x20000019u] = {GET_AS(b.serial_[1]), nullptr};
  READ_ONLY(0x20000002u, b.pcieLinkState_);
  READ_ONLY(0x20000003u, b.pcieLinkState_ != 0x1082 ? 1 : 0);
  // For the eight edge counters only the get is assigned. The map creates the row with null
  // pointers, so a set answers kNotSupported. The channel is written out in each lambda because it
  // can't be captured.
  t[0x20000008u].get = [](B& b, int* v) { return P::InputEdgeCount(b, 0, v); };
  t[0x20000009u].get = [](B& b, int* v) { return P::InputEdgeCount(b, 1, v); };
  t[0x2000000Au].get = [](B& b, int* v) { return P::InputEdgeCount(b, 2, v); };
  t[0x2000000Bu].get = [](B& b, int* v) { return P::InputEdgeCount(b, 3, v); };
  t[0x2000000Cu].get = [](B& b, int* v) { return P::InputEdgeCount(b, 4, v); };
  t[0x2000000Du].get = [](B& b, int* v) { return P::InputEdgeCount(b, 5, v); };
  t[0x2000000Eu].get = [](B& b, int* v) { return P::InputEdgeCount(b, 6, v); };
  t[0x2000000Fu].get = [](B& b, int* v) { return P::InputEdgeCount(b, 7, v); };
  t[0x30000003u] = {[](B& b, int* v) -> int {
                      const uint64_t frames = b.delivered_.load();
                      // Both counts are read once into locals, so the test for zero and the
                      // division below work on the same numbers.
                      const size_t n = b.SlotCount();
                      if (frames == 0 || n == 0) {
                        *v = -1;
                        return kBad;
                      }
                      *v = static_cast<int>((frames - 1) % n);
                      return kOk;
                    },
                    P::ReadOnly};
  READ_ONLY(0x30000010u, b.linkState_);
  // A board with JPEG compression reports 0 here whatever its real type is. The other rows test
  // identity_.firmwareType directly and aren't affected.
  READ_ONLY(VRN_CXP_FIRMWARE_TYPE, b.identity_.HasJpegCompression() ? 0 : b.identity_.firmwareType);
  t[VRN_CXP_TEMPERATURE] = {[](B& b, int* v) -> int {
                              uint32_t r = 0;
                              // The raw value is converted in one of two ways. The first divides
                              // by 256, so 6400 gives 25. The second computes 430 * 693 / 1024 =
                              // 291 and subtracts 265, giving 26. The quotient is cast to int
                              // before the subtraction so that small readings go negative instead
                              // of wrapping. A raw 0 gives -265 there, so the status decides
                              // whether the answer counts.
                              int st = b.Dev(b.master_.ReadRegister(2, 0x8C, &r));
                              *v = b.identity_.M() == 0x03 ? static_cast<int32_t>(r) / 256
                                                           : static_cast<int>(r * 693u / 1024) - 265;
                              return st;
                            },
                            P::ReadOnly};
  // Three values of the port picked by channelSelector, taken from the board object without a
  // register read. The mask keeps the index within 0 to 7.
  READ_ONLY(0x3000002Cu, b.linkValue_[0][s.channelSelector & 7]);
  READ_ONLY(0x3000002Du, b.linkValue_[1][s.channelSelector & 7]);
  READ_ONLY(0x30000033u, b.linkValue_[2][s.channelSelector & 7]);
  return t;
}

#undef GET_AS
#undef GET_ROUNDED
#undef SET_DO
#undef FIELD
#undef FLOAT_FIELD
#undef READ_ONLY

// The table is built on the first call and then shared by all boards, which works because the
// handlers get the board as an argument. C++ makes the initialisation of a local static safe
// against several threads arriving at once, and the table is const afterwards.
const std::map<uint32_t, CxpParams::Row>& CxpParams::Table() {
  static const std::map<uint32_t, Row> table = Build();
  return table;
}

// A null pointer is refused before the lookup, so it answers kBad even for an unknown identifier.
// Any other status comes from the row's get, and some gets write *value even when they fail.
int ZunBoardCXPPCIe::GetInfo(unsigned id, int* value) {
  if (!value) return kBad;
  auto it = CxpParams::Table().find(id);
  if (it == CxpParams::Table().end() || !it->second.get) return kNotSupported;
  return it->second.get(*this, value);
}

// Doesn't check the value itself; the accepted range, the grabbing test and the feature test are
// all up to the row.
int ZunBoardCXPPCIe::SetInfo(unsigned id, int value) {
  auto it = CxpParams::Table().find(id);
  if (it == CxpParams::Table().end() || !it->second.set) return kNotSupported;
  return it->second.set(*this, value);
}

// Goes through the parameter manager's own parameter object instead of the table above. An
// identifier the manager doesn't know yields a null pointer and answers kNotSupported.
int ZunBoardCXPPCIe::SetNamed(uint32_t id, uint32_t value) {
  ZunPrmBase* p = prmManager_.FindParameter(id);
  return p ? p->SetValue(value, false) : kNotSupported;
}

// Brings a freshly loaded record in line with limits that the set handlers impose: too short
// integration times are raised and features the board lacks are switched off. With the 8 ns unit a
// loaded 100 becomes 720, or 1440 on firmware type 7. It changes the record only and writes no
// register.
void ZunBoardCXPPCIe::AdjustLoadedSettings() {
  ZunBoardSettings& s = S();
  if (identity_.UsesTimeUnit8ns()) {
    const int32_t minimum = identity_.firmwareType == 7 ? 1440 : 720;
    s.integrationParam[1] = std::max(s.integrationParam[1], minimum);
    s.integrationParam[3] = std::max(s.integrationParam[3], minimum);
  }
  if (!identity_.HasPackedTransfer()) s.dataPackedTransfer = 0;
  if (!identity_.HasThumbnail()) s.thumbnailSizeFactor = 0;
  if (!identity_.HasJpegCompression()) s.jpegCompressEnable = 0;
}

int ZunBoardCXPPCIe::LoadConfigurationFromFile(const char* path) {
  // A file sets the frame layout and the central-line store, which the frame
  // worker reads while the board grabs: refused then, as their setters are.
  if (IsGrabbing()) return kBusy;
  // The status is kept and returned at the end. The steps below run even after a failed load, so
  // whatever the record holds by then is still adjusted.
  const int st = prmManager_.LoadConfiguration(path);
  AdjustLoadedSettings();
  // Has to follow the load, because the polling interval is a separate copy that the settings
  // record doesn't update by itself.
  statusPollMs_ = static_cast<uint32_t>(S().cameraStatusInterval);
  // Cleared without comparing old and new values, since a file may change several layout settings
  // at once.
  bufferSetupValid = 0;
  return st;
}

int ZunBoardCXPPCIe::SaveConfigurationToFile(const char* path) { return prmManager_.SaveConfiguration(path); }

}  // namespace zun_cxp
