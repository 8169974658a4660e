/*
 * Composes a command from a description block, sends it over the serial port, collects the reply
 * until a status marker or a time limit, and turns the reply into feature values. Commands take
 * their arguments from the features' cached values, so a value must be cached before its command
 * is composed. The Send functions return a status code and the reply text but do not parse it;
 * ParseReply works on c.current_reply, which has to hold the text by then. Formulas read the
 * cached values too, and can trigger that parsing for features that have no value yet. CheckAlive
 * is the function here that takes the camera lock itself.
 */
#include "engine.h"

#include "patterns.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace regbridge {
namespace {

// Time limit of a single port read. The readers poll with it and measure the whole wait themselves
// with ElapsedMs.
constexpr uint32_t kPollMs = 1;
// Also the size of ReadReply's local buffer, so no reader may ask for a larger block.
constexpr size_t kBlockSize = 128;
constexpr size_t kBodyLimit = 127;
constexpr size_t kTextArgument = 128;
constexpr size_t kKeywordBuffer = 128;
constexpr char kHeartbeat[] = "temp\r";

using Clock = std::chrono::steady_clock;
int64_t ElapsedMs(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The mask clears bit 0x20, so 0x20 and 0x00 both become 0, while 'a' (0x61) becomes 0x41 and is
// kept.
bool Kept(uint8_t b) { return (b & 0xDF) != 0; }  // drops 0x00 and spaces

SlotKind SlotFor(const QzCLFeature& f) {
  switch (f.type) {
    case 7: return SlotKind::Text;
    case 3: case 4: return SlotKind::Floating;
    case 1: case 2: case 5: case 6: case 8: return SlotKind::Integer;
    default: return SlotKind::None;
  }
}

// Splits at each character of delimiters, not at the string as a whole; spaces are removed and
// empty pieces dropped. "A=1; B=2;" with ";" gives "A=1" and "B=2". Without delimiters the whole
// reply is one token.
std::vector<std::string> Tokens(const std::string& reply, const std::string& delimiters) {
  std::vector<std::string> tokens;
  std::string token;
  auto flush = [&] {
    token.erase(std::remove(token.begin(), token.end(), ' '), token.end());
    if (!token.empty()) tokens.push_back(token);
    token.clear();
  };
  for (char ch : reply) {
    if (delimiters.find(ch) != std::string::npos) flush();
    else token += ch;
  }
  flush();
  return tokens;
}

// The features a reply fills, named by the parser arguments from `first` on:
// their value tables cleared and one buffer each. kErrUnknown when a name is
// not a feature.
int ReplyFeatures(QzCLCamera& c, const AccessBlock& block, size_t first, std::vector<FeaturePtr>& features,
                  std::vector<std::vector<uint8_t>>& buffers) {
  // All names are resolved before any table is cleared, so an unknown name leaves the tables as
  // they were.
  for (size_t i = first; i < block.parser_args.size(); ++i) {
    FeaturePtr f = c.FindFeatureByName(block.parser_args[i]);
    if (!f) return kErrUnknown;
    features.push_back(f);
  }
  for (auto& f : features)
    if (f->value_variable) ClearTableValues(c, *f);
  for (auto& f : features) buffers.emplace_back(static_cast<size_t>(std::max(f->size, 0)));
  return 0;
}

// Parser argument 0 stands for the keyword, so the features start at 1. Tokens are tried in order
// and the first value that ApplyParsedValue accepts ends the parse with 0. A reply in which no
// token fits the pattern also gives 0; an error means that values were scanned but none accepted,
// or that a scan was refused with -1.
int ParseKeywordReply(QzCLCamera& c, const AccessBlock& block, const std::vector<std::string>& tokens) {
  std::vector<FeaturePtr> features;
  std::vector<std::vector<uint8_t>> buffers;
  if (int err = ReplyFeatures(c, block, 1, features, buffers)) return err;

  bool offered = false, refused = false;
  for (const auto& token : tokens) {
    uint8_t keyword[kKeywordBuffer] = {};
    for (auto& b : buffers) std::fill(b.begin(), b.end(), 0);
    std::vector<ScanSlot> slots{{keyword, sizeof keyword, SlotKind::Text}};
    std::vector<ScanSlot> values;
    for (size_t i = 0; i < features.size(); ++i)
      values.push_back({buffers[i].data(), buffers[i].size(), SlotFor(*features[i])});
    slots.insert(slots.end(), values.begin(), values.end());
    int n = ScanPattern(token, block.parser_pattern, slots);
    // With one feature a full match fills two slots, keyword and value. Any other count may mean
    // that the pattern has no keyword field, so the token is scanned again with the value slot
    // alone. The keyword is wiped first, because the first scan may have put the value's text
    // there.
    if (features.size() == 1 && n != 2) {
      std::memset(keyword, 0, sizeof keyword);
      int alone = ScanPattern(token, block.parser_pattern, values);
      // The token counts as refused only if both forms answer -1; otherwise the second scan's
      // count decides.
      if (n == -1 && alone == -1) refused = true;
      n = alone;
    } else if (n == -1) {
      refused = true;
    }
    if (n <= 0) continue;
    offered = true;
    std::string scanned(reinterpret_cast<char*>(keyword));
    for (size_t i = 0; i < features.size(); ++i)
      if (c.ApplyParsedValue(features[i], scanned, buffers[i].data(), buffers[i].size())) return 0;
  }
  return offered || refused ? kErrInvalidPointer : 0;
}

// Each matching token adds one value per feature to the value tables, so the tables keep the order
// of the reply. Tokens that do not match are passed over without an error.
int ParsePositionalReply(QzCLCamera& c, const AccessBlock& block, const std::vector<std::string>& tokens) {
  std::vector<FeaturePtr> features;
  std::vector<std::vector<uint8_t>> buffers;
  if (int err = ReplyFeatures(c, block, 0, features, buffers)) return err;
  for (const auto& token : tokens) {
    std::vector<ScanSlot> slots;
    for (size_t i = 0; i < features.size(); ++i) {
      std::fill(buffers[i].begin(), buffers[i].end(), 0);
      slots.push_back({buffers[i].data(), buffers[i].size(), SlotFor(*features[i])});
    }
    if (ScanPattern(token, block.parser_pattern, slots) <= 0) continue;
    for (size_t i = 0; i < features.size(); ++i)
      AppendTableValue(c, *features[i], buffers[i].data(), buffers[i].size());
  }
  return 0;
}

}  // namespace

// One argument kind holds for the whole pattern: %lf or %f anywhere makes it floating, otherwise
// %s makes it text, and everything else, including a pattern without a conversion, is integer.
void ComposeCommand(QzCLCamera& c, const AccessBlock& block, std::string& command) {
  const std::string& pattern = block.command_pattern;
  ArgKind kind = (pattern.find("%lf") != std::string::npos || pattern.find("%f") != std::string::npos)
                     ? ArgKind::Floating
                 : pattern.find("%s") == std::string::npos ? ArgKind::Integer
                                                           : ArgKind::Text;
  std::vector<CommandArgument> args;
  for (const auto& name : block.command_args) {
    FeaturePtr f = c.FindFeatureByName(name);
    if (!f) return;  // the command keeps its previous content
    CommandArgument a;
    if (kind == ArgKind::Text) {
      uint8_t text[kTextArgument];
      TextToValue(*f, f->cached_value, text, sizeof text);
      a.text.assign(reinterpret_cast<char*>(text), strnlen(reinterpret_cast<char*>(text), sizeof text - 1));
    } else {
      uint8_t bytes[8];
      TextToValue(*f, f->cached_value, bytes, sizeof bytes);
      // The raw bytes are laid into both members without conversion, so only the reading that fits
      // the stored type is a meaningful number.
      std::memcpy(&a.floating, bytes, 8);
      std::memcpy(&a.integer, bytes, 8);
      // A formula named by the block replaces the argument's own value, in both readings: 2.9
      // becomes 2.9 and 2. Text arguments are not affected.
      if (!block.is_locked.empty()) {
        double v = EvaluateFormula(c, block.is_locked, true);
        a.floating = v;
        a.integer = TruncateToInt64(v);
      }
    }
    args.push_back(std::move(a));
  }
  // More than two text or four numeric arguments, or a failed format, give an empty body; the
  // prefix, suffix and terminator are still composed.
  size_t most = kind == ArgKind::Text ? 2 : 4;
  std::string body;
  if (args.size() <= most) body = FormatCommand(pattern, kind, args, kBodyLimit).value_or("");
  const DelimiterSet& d = c.model.delimiters;
  command = d.prefix + body + d.suffix + d.terminator;
}

int WritePort(ClpSerialInterface* port, const std::string& bytes, uint32_t timeout_ms) {
  uint32_t count = static_cast<uint32_t>(bytes.size());
  return port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), &count, timeout_ms);
}

// The block's timeout serves twice, for the write and for each reading window, so the call can
// last longer than one timeout.
int SendReadCommand(ClpSerialInterface* port, QzCLCamera& c, QzCLFeature& f, std::string& reply) {
  if (!f.read.enable) return kErrUnknown;
  std::string command;
  ComposeCommand(c, f.read, command);
  if (int r = WritePort(port, command, static_cast<uint32_t>(f.read.timeout))) return r;
  return ReadReplyUntilQuiet(port, c.model.status, reply, static_cast<size_t>(f.read_length),
                             static_cast<uint32_t>(f.read.timeout));
}

int SendWriteCommand(ClpSerialInterface* port, QzCLCamera& c, QzCLFeature& f, const uint8_t* data,
                     size_t length, std::string& reply) {
  // Checked before anything changes, so a refused write leaves the cached value alone.
  if (length > static_cast<size_t>(f.write_length)) return kErrBufferTooSmall;
  if (!f.write.enable) return kErrUnknown;
  // Must come before ComposeCommand, which reads the new value back out of the cache.
  f.cached_value = ValueToText(f, data, length);
  f.valid = true;
  std::string command;
  ComposeCommand(c, f.write, command);
  uint32_t timeout = static_cast<uint32_t>(f.write.timeout);
  if (int r = WritePort(port, command, timeout)) return r;
  size_t limit = static_cast<size_t>(f.read_length);
  return f.serial_read_multi_byte ? ReadReplyBlockWise(port, c.model.status, reply, limit, timeout)
                                  : ReadReplyByteWise(port, c.model.status, reply, limit, timeout);
}

// The lock is recursive, so a thread that already holds it may call this.
int CheckAlive(ClpSerialInterface* port, QzCLCamera& c, uint32_t timeout_ms) {
  std::lock_guard<std::recursive_mutex> hold(c.lock);
  if (int r = WritePort(port, kHeartbeat, timeout_ms)) return r;
  std::string reply;
  int r = ReadReplyByteWise(port, c.model.status, reply, 128, 500);
  // Any answer proves the camera is there: a reply of "?" without an end marker ends in
  // kErrTimeout but still counts as alive.
  return r == 0 || !reply.empty() ? 0 : r;
}

// Unlike the reply readers this keeps spaces and evaluates no status; it drops zero bytes only.
// The buffer must hold length bytes and has no terminating zero when it is filled completely.
int RawRead(ClpSerialInterface* port, QzCLCamera& c, uint8_t* buffer, size_t length, uint32_t timeout_ms) {
  std::memset(buffer, 0, length);
  auto start = Clock::now();
  std::string stored;
  int r = 0;
  while (stored.size() < length) {
    uint8_t b = 0;
    uint32_t count = 1;
    r = port->Read(&b, &count, kPollMs);
    if (r == kErrPortClosed) break;
    // The next position is the count of stored bytes, so dropped zeros leave no gaps. Time is
    // checked only when no byte was stored.
    if (count > 0 && b != 0) {
      buffer[stored.size()] = b;
      stored += static_cast<char>(b);
      if (ReplyComplete(stored, c.model.status)) break;
    } else if (ElapsedMs(start) > timeout_ms) {
      // What arrived is the read; only a camera that sent nothing at all
      // has timed out.
      if (stored.empty()) return kErrTimeout;
      break;
    }
  }
  return r;
}

// Searches the whole text collected so far, so a marker that arrived in two reads is still found.
bool ReplyComplete(const std::string& reply, const std::vector<StatusEntry>& status) {
  for (const auto& s : status)
    if (reply.find(s.eof) != std::string::npos) return true;
  return false;
}

// The first entry found wins, so list order matters when one value contains another: "E1" listed
// before "E10" also catches "E10".
int EvaluateStatus(const std::string& reply, const std::vector<StatusEntry>& status) {
  for (const auto& s : status)
    if (reply.find(s.value) != std::string::npos) return s.id;
  return kErrNoStatusMatch;
}

namespace {

// Shared loop of both chunk readers. The timeout covers the whole read, not the gap between bytes.
// Read codes other than a closed port do not end it.
int ReadReply(ClpSerialInterface* port, const std::vector<StatusEntry>& status, std::string& reply,
              size_t limit, uint32_t timeout_ms, size_t block) {
  auto start = Clock::now();
  reply.clear();
  uint8_t bytes[kBlockSize];
  int stop = 0;
  for (;;) {
    uint32_t count = static_cast<uint32_t>(block);
    int r = port->Read(bytes, &count, kPollMs);
    if (r == kErrPortClosed) {
      stop = r;
      break;
    }
    // Bytes delivered with a time-out code are part of the reply: a serial
    // library answers -10004 for a read that brought fewer bytes than asked.
    if (count > 0) {
      for (uint32_t i = 0; i < std::min<uint32_t>(count, static_cast<uint32_t>(block)); ++i)
        if (Kept(bytes[i])) reply += static_cast<char>(bytes[i]);
      // Tested before the end marker, so a reply of exactly limit characters counts as too long
      // even if it is complete.
      if (reply.size() >= limit) {
        reply.resize(limit);
        stop = kErrBufferTooSmall;
        break;
      }
      if (ReplyComplete(reply, status)) break;
    }
    if (ElapsedMs(start) > timeout_ms) {
      stop = kErrTimeout;
      break;
    }
  }
  return stop != 0 ? stop : EvaluateStatus(reply, status);
}

}  // namespace

// Asking for one byte at a time stops right at the marker and leaves later bytes in the port.
int ReadReplyByteWise(ClpSerialInterface* port, const std::vector<StatusEntry>& status, std::string& reply,
                      size_t limit, uint32_t timeout_ms) {
  return ReadReply(port, status, reply, limit, timeout_ms, 1);
}

int ReadReplyBlockWise(ClpSerialInterface* port, const std::vector<StatusEntry>& status, std::string& reply,
                       size_t limit, uint32_t timeout_ms) {
  return ReadReply(port, status, reply, limit, timeout_ms, kBlockSize);
}

// Reads window after window, each up to timeout_ms, until one brings nothing, the joined text is
// complete or the limit is reached. Reaching the limit cuts the text and still judges it by
// status.
int ReadReplyUntilQuiet(ClpSerialInterface* port, const std::vector<StatusEntry>& status, std::string& reply,
                        size_t limit, uint32_t timeout_ms) {
  reply.clear();
  std::string chunk;
  int r = ReadReplyBlockWise(port, status, chunk, limit, timeout_ms);
  while (!chunk.empty()) {
    reply += chunk;
    if (reply.size() >= limit) {
      reply.resize(limit);
      break;
    }
    // The joined text is tested because a marker may be split between two chunks, neither of which
    // shows it alone.
    if (ReplyComplete(reply, status)) break;
    r = ReadReplyBlockWise(port, status, chunk, limit, timeout_ms);
  }
  // The chunk readers' time-outs only end a window: whatever arrived, with or
  // without an end marker, is judged by its status. A port that can no
  // longer be read is reported as such.
  if (r == kErrPortClosed) return r;
  return EvaluateStatus(reply, status);
}

int ParseReply(QzCLCamera& c, QzCLFeature& f, const AccessBlock& block) {
  if (block.parser_args.empty()) return 0;
  const std::string& p = block.parser_pattern;
  // A pattern such as "%d,%d" is positional; "%s=%d", and also a lone "%d", goes the keyword way.
  bool positional = p.find('=') == std::string::npos && p.find(',') != std::string::npos &&
                    p.find(':') == std::string::npos;
  const std::string& delimiters =
      block.delimiter_pattern.empty() ? c.model.delimiters.status : block.delimiter_pattern;
  auto tokens = Tokens(c.current_reply, delimiters);
  return positional ? ParsePositionalReply(c, block, tokens) : ParseKeywordReply(c, block, tokens);
}

// strtod must use up the text: "12" binds, "12 dB" does not, and "1e999" is refused as infinite.
std::optional<double> NumberFromText(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A failed evaluation gives 0, which callers cannot tell from a computed 0.
double ComputeExpression(const std::string& text, const Variables& variables) {
  return Evaluate(text, variables).value_or(0.0);
}

double EvaluateFormula(QzCLCamera& c, const std::string& name, bool parse_first) {
  const SwissKnifeEntry* k = nullptr;
  for (const auto& f : c.model.formulas)
    if (f.name == name) {
      k = &f;
      break;
    }
  if (!k) return 0;
  Variables vars;
  for (const auto& [var, reg] : k->variables) {
    FeaturePtr f = c.FindFeatureByRegister(reg);
    if (!f) continue;  // stays unbound: the formula does not compute
    // Takes the value from the reply already held in c; nothing is sent to the camera.
    if (parse_first && !f->valid) ParseReply(c, *f, f->read);
    if (auto v = NumberFromText(f->cached_value)) vars[var] = *v;
  }
  return ComputeExpression(k->formula, vars);
}

// Binds only variables that stand for x. A formula that also needs another register therefore
// fails and yields 0: with x cached as 5, "A+1" gives {true, 6} but "A+B" gives {true, 0}.
std::pair<bool, int64_t> EvaluateLockFormula(QzCLCamera& c, QzCLFeature& x, const std::string& name) {
  const SwissKnifeEntry* k = nullptr;
  for (const auto& f : c.model.formulas)
    if (f.name == name) {
      k = &f;
      break;
    }
  if (!k) return {false, 0};
  bool refers = false;
  Variables vars;
  for (const auto& [var, reg] : k->variables) {
    if (reg != x.name && reg != x.reg_name) continue;
    if (x.cached_value.empty()) ParseReply(c, x, x.read);
    refers = true;
    if (auto v = NumberFromText(x.cached_value)) vars[var] = *v;
  }
  return {refers, TruncateToInt64(ComputeExpression(k->formula, vars))};
}

}  // namespace regbridge
