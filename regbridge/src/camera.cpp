/*
 * Maps register reads and writes by address onto features whose values are kept as text and
 * exchanged with the camera as serial commands and replies. A read sends a command only for
 * features marked as refreshing or auto-changing; otherwise it parses the cached full reply once
 * and then serves the stored text. Writes go to the local cache, the baud switch or a composed
 * command, and afterwards recompute the access modes that depend on the feature. Replies, valid
 * flags and value tables are shared state, which ReadRegister and WriteRegister guard with the
 * camera's lock.
 */
#include "camera.h"

#include "engine.h"
#include "expression.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace regbridge {
namespace {

// Camera Link baud flags and their rates; the order of the baud search.
constexpr struct { uint32_t flag, rate; } kBaudTable[] = {
    {1, 9600}, {2, 19200}, {4, 38400}, {8, 57600}, {16, 115200}, {32, 230400}, {64, 460800},
};
// These are flags, so the search runs 460800, 9600, 115200, 19200, 38400, 57600, 230400 bit/s.
// WriteRegister walks it when a write that may have changed the speed fails.
constexpr uint32_t kSearchOrder[] = {64, 1, 16, 2, 4, 8, 32};

// Types 3 and 4 travel as a double; the integer-like types travel as an int64 and type 7 as
// characters.
bool IsFloatType(int t) { return t == 3 || t == 4; }

// Value text of the feature with that name ("0" when there is none, or when
// reading it comes back here through formulas and replies it parses).
std::string SelectorText(QzCLCamera& c, const std::string& name) {
  FeaturePtr f = c.FindFeatureByName(name);
  if (!f || f->size <= 0 || f->selecting) return "0";
  // Marks the feature as being read, so a nested lookup of the same feature returns "0" and does
  // not recurse without end.
  f->selecting = true;
  struct Done {
    QzCLFeature& f;
    // Runs on every way out, exceptions included; a mark left set would make each later lookup of
    // this selector return "0".
    ~Done() { f.selecting = false; }
  } done{*f};
  std::vector<uint8_t> bytes(static_cast<size_t>(f->size));
  GetValueBytes(c, *f, bytes.data(), bytes.size());
  return ValueToText(*f, bytes.data(), bytes.size());
}

}  // namespace

// The flag must equal one table entry. A combined mask such as 3 matches none and falls back to
// 9600.
uint32_t FlagToRate(uint32_t flag) {
  for (const auto& e : kBaudTable)
    if (e.flag == flag) return e.rate;
  return 9600;
}

// A rate outside the table yields flag 1, the flag for 9600.
uint32_t RateToFlag(uint32_t rate) {
  for (const auto& e : kBaudTable)
    if (e.rate == rate) return e.flag;
  return 1;
}

// Linear search in which the first match wins. ReadRegister and WriteRegister handle addresses of
// zero and below before they come here, so features still at address 0 are not picked by accident.
FeaturePtr QzCLCamera::FindFeatureByAddress(uint64_t address) const {
  for (const auto& f : model.features)
    if (f->address == address) return f;
  return nullptr;
}
FeaturePtr QzCLCamera::FindFeatureByName(const std::string& name) const {
  for (const auto& f : model.features)
    if (f->name == name) return f;
  return nullptr;
}
// Only ParseRegister fills reg_name, so features with an address of their own have none; pass a
// non-empty name.
FeaturePtr QzCLCamera::FindFeatureByRegister(const std::string& reg_name) const {
  for (const auto& f : model.features)
    if (f->reg_name == reg_name) return f;
  return nullptr;
}

void TextToValue(const QzCLFeature& f, const std::string& text, uint8_t* buffer, size_t length) {
  // Clearing first means a short or unparsable text leaves zeros behind it and no stale bytes
  // reach the host.
  std::memset(buffer, 0, length);
  if (IsFloatType(f.type)) {
    double v = std::strtod(text.c_str(), nullptr);
    std::memcpy(buffer, &v, std::min(length, sizeof v));
  } else if (f.type == 7) {
    // No terminator is added when the text fills the buffer, so the reader must go by the length.
    std::memcpy(buffer, text.data(), std::min(length, text.size()));
  } else if (f.type >= 1 && f.type <= 8) {
    // Parsed as decimal and held to the int32 range before widening: "3000000000" becomes
    // 2147483647, and empty text becomes 0.
    long v = std::strtol(text.c_str(), nullptr, 10);
    int64_t i = std::clamp<long>(v, INT32_MIN, INT32_MAX);
    std::memcpy(buffer, &i, std::min(length, sizeof i));
  }
}

std::string ValueToText(const QzCLFeature& f, const uint8_t* bytes, size_t length) {
  char text[400];  // "%.6f" of the largest double
  if (IsFloatType(f.type)) {
    double v = 0;
    std::memcpy(&v, bytes, std::min(length, sizeof v));
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
  }
  // strnlen stops at the first NUL or at length, so an unterminated buffer is not read past its
  // end.
  if (f.type == 7) return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), length));
  // Starts at zero because fewer than 8 bytes may be copied; the bytes not supplied then count as
  // zero.
  int64_t v = 0;
  std::memcpy(&v, bytes, std::min(length, sizeof v));
  return std::to_string(v);
}

// A result of 2.5 becomes "2.500000" for float and string features. Other types go through
// TruncateToInt64 and are printed without decimals, so that TextToValue can read them back as
// integers.
std::string FormulaText(const QzCLFeature& f, double value) {
  char text[400];  // "%.6f" of the largest double
  if (IsFloatType(f.type) || f.type == 7) std::snprintf(text, sizeof text, "%.6f", value);
  else std::snprintf(text, sizeof text, "%lld", static_cast<long long>(TruncateToInt64(value)));
  return text;
}

void SetFullReply(QzCLCamera& c, const std::string& reply, bool clear) {
  c.full_reply = reply;
  // Parsing works on current_reply, while full_reply stays as the copy that ReadRegister restores
  // after an auto-change reply has taken its place.
  c.current_reply = c.full_reply;
  // Clearing the flags makes the next read of each feature parse the new reply and not return text
  // taken from the old one.
  if (clear)
    for (auto& f : c.model.features) f->valid = false;
}

// Leaves full_reply and the valid flags alone, since such a reply concerns one feature and the
// others still rest on the full reply.
void SetAutoChangeReply(QzCLCamera& c, const std::string& reply) {
  c.auto_change_reply = reply;
  c.current_reply = c.auto_change_reply;
}

// value is the accepted text and cached_value the pending one; here both change together. The raw
// value is stored before the formula is evaluated, and the result then replaces both texts.
void SetFeatureValue(QzCLCamera& c, QzCLFeature& f, const uint8_t* bytes, size_t length, bool apply_formula) {
  f.value = f.cached_value = ValueToText(f, bytes, length);
  f.valid = true;
  // The pIsLocked text of the read block serves here as a conversion formula for the value and not
  // as a lock.
  if (apply_formula && !f.read.is_locked.empty() && f.type >= 1 && f.type <= 8) {
    f.value = f.cached_value = FormulaText(f, EvaluateFormula(c, f.read.is_locked, false));
  }
}

bool QzCLCamera::ApplyParsedValue(const FeaturePtr& f, const std::string& keyword, const uint8_t* bytes,
                                  size_t length) {
  if (f->value_variable) {
    // A table feature collects each offered value as a further list entry. It returns false even
    // though the value was stored, and its keyword is not checked.
    AppendTableValue(*this, *f, bytes, length);
    return false;
  }
  // A feature without a keyword accepts a value offered under any keyword.
  if (!f->keyword.empty() && f->keyword != keyword) return false;
  SetFeatureValue(*this, *f, bytes, length, true);
  return true;
}

// Picks the text to deliver, then converts it by type. Ordinary features use their value; table
// features use the row named by the TableIndex feature and the position given by the Index
// feature.
void GetValueBytes(QzCLCamera& c, QzCLFeature& f, uint8_t* buffer, size_t length) {
  std::string text = f.value;
  if (f.value_variable) {
    std::string selector = SelectorText(c, f.table_index);
    std::string index = SelectorText(c, f.index);
    // Without a matching row or position the text stays empty, which TextToValue turns into zero
    // bytes. In a row of three entries, index 2 is the last that finds one.
    text.clear();
    auto it = f.value_table.find(selector);
    errno = 0;
    char* end = nullptr;
    long long i = std::strtoll(index.c_str(), &end, 10);
    if (it != f.value_table.end() && i >= 0 && static_cast<unsigned long long>(i) < it->second.size())
      text = it->second[static_cast<size_t>(i)];
  }
  // For cache-only features the formula result replaces whatever text was picked above.
  if (f.internal_cache && !f.read.is_locked.empty())
    text = FormulaText(f, EvaluateFormula(c, f.read.is_locked, true));
  TextToValue(f, text, buffer, length);
}

// bytes8 must point to 8 readable bytes. A table feature has the selected entry replaced in place,
// so its row does not grow.
void StoreFeatureValue(QzCLCamera& c, QzCLFeature& f, const uint8_t* bytes8) {
  std::string text = ValueToText(f, bytes8, 8);
  if (!f.value_variable) {
    SetFeatureValue(c, f, bytes8, 8, false);
    return;
  }
  std::string selector = SelectorText(c, f.table_index);
  long long i = std::strtoll(SelectorText(c, f.index).c_str(), nullptr, 10);
  auto it = f.value_table.find(selector);
  // A missing row is created with this single entry whatever the index says; in an existing row,
  // an index outside its range drops the value.
  if (it == f.value_table.end()) f.value_table[selector] = {text};
  else if (i >= 0 && static_cast<unsigned long long>(i) < it->second.size()) it->second[static_cast<size_t>(i)] = text;
}

namespace {
// Going through StoreFeatureValue lets the count feature be a table itself, with its own
// selectors. If no feature has that name, nothing is stored.
void StoreCount(QzCLCamera& c, const QzCLFeature& f, int64_t count) {
  if (FeaturePtr n = c.FindFeatureByName(f.value_count)) {
    uint8_t bytes[8];
    std::memcpy(bytes, &count, 8);
    StoreFeatureValue(c, *n, bytes);
  }
}
}  // namespace

void AppendTableValue(QzCLCamera& c, QzCLFeature& f, const uint8_t* bytes, size_t length) {
  if (!f.value_variable) return;
  // Indexing creates the row when this selector value is met for the first time.
  auto& list = f.value_table[SelectorText(c, f.table_index)];
  list.push_back(ValueToText(f, bytes, length));
  StoreCount(c, f, static_cast<int64_t>(list.size()));
}

// Empties only the row of the current selector; rows stored under other selector values stay as
// they are.
void ClearTableValues(QzCLCamera& c, QzCLFeature& f) {
  if (!f.value_variable) return;
  auto it = f.value_table.find(SelectorText(c, f.table_index));
  if (it != f.value_table.end()) it->second.clear();
  StoreCount(c, f, 0);
  f.value.clear();
}

// Recomputes the access mode of features that depend on the named one. It has to run after the new
// value is stored, because the lock formula is evaluated against the current state.
void RefreshLocks(QzCLCamera& c, const std::string& name) {
  FeaturePtr x = c.FindFeatureByName(name);
  if (!x) return;
  for (auto& y : c.model.features) {
    // A substring match, so a feature "Gain" also triggers on an invalidator called "GainReg".
    bool invalidated = std::any_of(y->invalidators.begin(), y->invalidators.end(),
                                   [&](const std::string& s) { return s.find(x->name) != std::string::npos; });
    if (!invalidated || y->is_locked.empty()) continue;
    auto [refers, value] = EvaluateLockFormula(c, *x, y->is_locked);
    // Result 1 means locked and gives mode 2 (RO); other results give mode 1 (RW). A formula that
    // does not refer to the changed feature leaves the mode untouched.
    if (refers) y->access_mode = value == 1 ? 2 : 1;
  }
}

int ReadRegister(ClpSerialInterface* port, QzCLCamera& c, int64_t address, uint8_t* buffer, int64_t length,
                 uint32_t timeout_ms) {
  // Held during the serial exchange too, so another thread cannot swap the cached reply between
  // sending and parsing.
  std::lock_guard<std::recursive_mutex> hold(c.lock);
  if (length < 0) return kErrBufferTooSmall;
  if (address <= 0) return RawRead(port, c, buffer, static_cast<size_t>(length), timeout_ms);
  FeaturePtr f = c.FindFeatureByAddress(static_cast<uint64_t>(address));
  if (!f) return kErrUnknown;
  bool baud = f->name.find(kBaudFeature) != std::string::npos;
  if (baud && length < 4) return kErrBufferTooSmall;  // the flag needs 4 bytes
  if (f->value_auto_change || f->refresh_value) {
    std::string reply;
    if (int r = SendReadCommand(port, c, *f, reply)) return r;
    // An auto-change reply is used for this feature alone, while a refresh reply becomes the new
    // full reply and invalidates every feature.
    if (f->value_auto_change) SetAutoChangeReply(c, reply);
    else SetFullReply(c, reply, true);
    ParseReply(c, *f, f->read);
  } else {
    // An earlier auto-change read or command write may have left its own reply as the current one,
    // so the full reply is put back before parsing.
    SetFullReply(c, c.full_reply, false);
  }
  int result = 0;
  if (!f->valid) {
    result = ParseReply(c, *f, f->read);
    // Mode 4 is the code for NI in the description's access modes.
    if (result != 0) f->access_mode = 4;
  }
  // Set even when parsing failed, so later cached reads return the stored text without parsing
  // again until SetFullReply clears the flag.
  f->valid = true;
  GetValueBytes(c, *f, buffer, static_cast<size_t>(length));
  if (baud) {
    // The feature stores bit/s but the host works with flags: 115200 in the buffer is replaced by
    // 16.
    uint32_t rate = 0;
    std::memcpy(&rate, buffer, 4);
    uint32_t flag = RateToFlag(rate);
    std::memcpy(buffer, &flag, 4);
  }
  RefreshLocks(c, f->name);
  return result;
}

int WriteRegister(ClpSerialInterface* port, QzCLCamera& c, int64_t address, const uint8_t* buffer,
                  int64_t length, uint32_t timeout_ms) {
  std::lock_guard<std::recursive_mutex> hold(c.lock);
  if (length < 0) return kErrBufferTooSmall;
  if (address <= 0) {
    uint32_t count = static_cast<uint32_t>(length);
    return port->Write(buffer, &count, timeout_ms);
  }
  FeaturePtr f = c.FindFeatureByAddress(static_cast<uint64_t>(address));
  if (!f) return kErrUnknown;
  // Tested before the cache-only branch, so a baud feature always goes through the checks and the
  // port switch of SetBaudrate.
  if (f->name.find(kBaudFeature) != std::string::npos) return SetBaudrate(port, c, buffer, length, timeout_ms);
  if (f->name == "UserSetSelector" || f->internal_cache) {
    // No serial traffic here: the value lives only in this cache.
    SetFeatureValue(c, *f, buffer, static_cast<size_t>(length), false);
    RefreshLocks(c, f->name);
    return 0;
  }
  std::string reply;
  int result = SendWriteCommand(port, c, *f, buffer, static_cast<size_t>(length), reply);
  if (result == 0) {
    // For a command (type 8) the interesting result is the reply, so that is parsed; for other
    // types the written bytes become the value.
    if (f->type == 8) {
      SetAutoChangeReply(c, reply);
      ParseReply(c, *f, f->write);
    } else {
      SetFeatureValue(c, *f, buffer, static_cast<size_t>(length), false);
    }
    f->valid = true;
  } else {
    f->cached_value = f->value;  // the write is forgotten
  }
  if (f->modify_baudrate || f->refresh_value) {
    // The write may have changed anything in the camera, so every cached value is dropped before
    // the identification is read again.
    SetFullReply(c, reply, true);
    FeaturePtr id = c.model.identification;
    if (id && result == 0) {
      if (SendReadCommand(port, c, *id, reply) == 0) SetFullReply(c, reply, true);
    } else if (id) {
      bool found = false;
      // After a failed write the camera may be at another speed, so each flag gets up to two
      // identification reads, 14 at most. Finding the camera does not change the result, which
      // remains that of the failed write.
      for (uint32_t flag : kSearchOrder) {
        port->SetBaudRate(flag);
        for (int attempt = 0; attempt < 2 && !found; ++attempt)
          found = SendReadCommand(port, c, *id, reply) == 0;
        if (found) {
          SetFullReply(c, reply, true);
          break;
        }
      }
    }
  }
  RefreshLocks(c, f->name);
  return result;
}

// Takes a flag, not a rate. The description and the port must both support it before anything is
// sent; the stored value changes only once the switch has gone through.
int SetBaudrate(ClpSerialInterface* port, QzCLCamera& c, const uint8_t* value, int64_t size, uint32_t timeout_ms) {
  // An empty value selects flag 1, which is 9600. Otherwise up to 4 bytes are copied over a zeroed
  // flag, so shorter values are completed with zeros.
  uint32_t flag = 1;
  if (size > 0) {
    flag = 0;
    std::memcpy(&flag, value, static_cast<size_t>(std::min<int64_t>(size, 4)));
  }
  if (!c.model.baud_switching) return kErrBaudNotSupported;
  uint32_t mask = 0;
  if (int r = port->GetSupportedBaudRates(&mask)) return r;
  if ((flag & mask & c.model.baud_mask) == 0) return kErrBaudNotSupported;
  uint32_t rate = FlagToRate(flag);
  FeaturePtr f = c.FindFeatureByName(kBaudFeature);
  if (!f) return kErrBaudNotSupported;
  uint8_t bytes[8] = {};
  int64_t wide = rate;
  std::memcpy(bytes, &wide, 8);
  // ComposeCommand receives the camera and the pattern but no value, so the pending rate must
  // already be in the feature. Flag 16 gives "115200"; value keeps the old rate for now.
  f->cached_value = ValueToText(*f, bytes, 8);
  std::string command;
  if (f->write.enable) ComposeCommand(c, f->write, command);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (int r = WritePort(port, command, timeout_ms)) return r;
    // The command must leave at the old speed, so the port is switched only after this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (int r = port->SetBaudRate(flag)) return r;
    std::string reply;
    int r = ReadReplyByteWise(port, c.model.status, reply, static_cast<size_t>(f->read_length), 100);
    // Any reply at the new speed counts as success; its content is not examined.
    if (!reply.empty()) break;
    // After a second silent attempt that also reported an error, CheckAlive decides the result and
    // the stored rate stays unchanged.
    if (attempt == 1 && r != 0) return CheckAlive(port, c, 100);
  }
  f->valid = true;
  f->value = f->cached_value;
  return 0;
}

int GetBaudrate(ClpSerialInterface* port, QzCLCamera& c, uint8_t* value, int64_t size, uint32_t timeout_ms) {
  FeaturePtr f = c.FindFeatureByName(kBaudFeature);
  if (!f) return kErrBaudNotSupported;
  if (size < 4) return kErrBufferTooSmall;
  // ReadRegister does the conversion from rate to flag, so the caller receives a flag.
  return ReadRegister(port, c, static_cast<int64_t>(f->address), value, size, timeout_ms);
}

int GetSupportedBaudrate(ClpSerialInterface* port, QzCLCamera& c, uint8_t* value, int64_t size) {
  if (size < 4) return kErrBufferTooSmall;
  uint32_t mask = 0;
  if (int r = port->GetSupportedBaudRates(&mask)) return r;
  // Only speeds known to both sides remain: port mask 0x13 and description mask 0x50 leave 0x10,
  // which is 115200.
  mask &= c.model.baud_mask;
  std::memcpy(value, &mask, 4);
  return 0;
}

}  // namespace regbridge
