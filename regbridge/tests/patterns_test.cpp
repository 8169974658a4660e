/*
 * Table-driven tests for the two halves of pattern handling: FormatCommand, which turns a
 * printf-like pattern and typed arguments into a command, and ScanPattern, which reads a reply
 * into caller-owned buffers. Formatting either yields the whole text or an empty optional.
 * Scanning yields the number of values stored, or -1 when the pattern itself is refused. Both
 * groups check that a conversion must agree with the kind of its argument or slot, and that
 * lengths stay within fixed bounds.
 */
#include "patterns.h"

#include <gtest/gtest.h>

#include <cstring>

namespace regbridge {
namespace {

// Each helper fills one member of the aggregate and leaves the others zero or empty, so a test
// that reads the wrong member sees 0 or "" and fails.
CommandArgument Int(int64_t v) { return {0, v, {}}; }
CommandArgument Dbl(double v) { return {v, 0, {}}; }
CommandArgument Txt(std::string v) { return {0, 0, std::move(v)}; }

TEST(FormatCommand, AllowsOnlyConversionsOfTheArgumentKind) {
  struct Case {
    const char* pattern;
    ArgKind kind;
    std::vector<CommandArgument> args;
    std::optional<std::string> out;
  };
  // An empty optional means the pattern was refused as a whole: "x=%d%d" with one argument does
  // not yield a partial "x=1". In the accepted rows, 255 under %05x is ff padded with zeros to
  // five digits, and 1LL << 40 needs all of its 64 bits to print.
  const Case cases[] = {
      {"tprd=%d", ArgKind::Integer, {Int(-1500)}, "tprd=-1500"},
      {"tprd=%lld", ArgKind::Integer, {Int(1LL << 40)}, "tprd=1099511627776"},
      {"roi=%d,%05x", ArgKind::Integer, {Int(3), Int(255)}, "roi=3,000ff"},
      {"gain=%lf", ArgKind::Floating, {Dbl(1.5)}, "gain=1.500000"},
      {"gain=%.2f%%", ArgKind::Floating, {Dbl(2)}, "gain=2.00%"},
      {"name=%s", ArgKind::Text, {Txt("abc")}, "name=abc"},
      {"list", ArgKind::Integer, {}, "list"},
      {"n=%d", ArgKind::Integer, {Int(1), Int(2)}, "n=1"},            // extra arguments unused
      {"x=%d%d", ArgKind::Integer, {Int(1)}, std::nullopt},           // too few arguments
      {"x=%n", ArgKind::Integer, {Int(1)}, std::nullopt},
      {"x=%p", ArgKind::Integer, {Int(1)}, std::nullopt},
      {"x=%*d", ArgKind::Integer, {Int(1), Int(2)}, std::nullopt},
      {"x=%s", ArgKind::Integer, {Int(1)}, std::nullopt},             // text conversion, integer value
      {"x=%d", ArgKind::Floating, {Dbl(1)}, std::nullopt},
      {"x=%f", ArgKind::Integer, {Int(1)}, std::nullopt},
      {"x=%ls", ArgKind::Text, {Txt("a")}, std::nullopt},
      {"x=%99999d", ArgKind::Integer, {Int(1)}, std::nullopt},        // absurd width
      {"x=%", ArgKind::Integer, {Int(1)}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCommand(c.pattern, c.kind, c.args), c.out) << c.pattern;
}

TEST(FormatCommand, BodyIsCutToItsLimit) {
  // The two texts make 200 characters, of which 127 remain: all 100 of the first and 27 of the
  // second.
  auto out = FormatCommand("%s%s", ArgKind::Text, {Txt(std::string(100, 'a')), Txt(std::string(100, 'b'))});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), 127u);
  // A width equal to the limit is still accepted: 126 blanks and the digit 5.
  EXPECT_EQ(FormatCommand("%127d", ArgKind::Integer, {Int(5)})->size(), 127u);
}

struct Buffers {
  uint8_t key[128] = {}, small[16] = {}, text[8] = {};
};

TEST(ScanPattern, StoresTypedAndBoundedValues) {
  Buffers b;
  std::vector<ScanSlot> kv{{b.key, sizeof b.key, SlotKind::Text}, {b.small, sizeof b.small, SlotKind::Integer}};
  // %[^=] stops before the equals sign, the literal = consumes it, and %d takes -25, so both slots
  // are filled and the count is 2.
  EXPECT_EQ(ScanPattern("tprd=-25", "%[^=]=%d", kv), 2);
  EXPECT_STREQ(reinterpret_cast<char*>(b.key), "tprd");
  int64_t v;
  // The slot is a plain byte array, so the value is copied out rather than read through a cast
  // pointer.
  std::memcpy(&v, b.small, 8);
  EXPECT_EQ(v, -25);  // widened to 64 bits with its sign

  std::vector<ScanSlot> f{{b.small, sizeof b.small, SlotKind::Floating}};
  EXPECT_EQ(ScanPattern("2.5", "%f", f), 1);  // a float conversion still lands as double
  double d;
  std::memcpy(&d, b.small, 8);
  EXPECT_EQ(d, 2.5);
  // The slot's kind decides what is stored: %d into a floating slot leaves the double 7.0, not the
  // integer 7.
  EXPECT_EQ(ScanPattern("7", "%d", f), 1);
  std::memcpy(&d, b.small, 8);
  EXPECT_EQ(d, 7.0);

  // An unbounded %s is bounded by the buffer: 7 characters and the zero.
  std::vector<ScanSlot> t{{b.text, sizeof b.text, SlotKind::Text}};
  EXPECT_EQ(ScanPattern("abcdefghijkl", "%s", t), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(b.text), "abcdefg");
  // The suppressed set consumes all of "xyz" without counting, so %s finds no input. The result is
  // 0, a valid pattern with nothing stored, and not the -1 of a refused one.
  EXPECT_EQ(ScanPattern("xyz", "%*[a-z]%s", t), 0);
  EXPECT_EQ(ScanPattern("", "%s", t), 0);
}

TEST(ScanPattern, RefusesPatternsThatDoNotFitTheBuffers) {
  Buffers b;
  std::vector<ScanSlot> text{{b.text, sizeof b.text, SlotKind::Text}};
  std::vector<ScanSlot> integer{{b.small, sizeof b.small, SlotKind::Integer}};
  std::vector<ScanSlot> none{{b.small, 0, SlotKind::None}};
  struct Case { const char* pattern; const std::vector<ScanSlot>* slots; };
  // Each pattern breaks the match between conversions and slots or is malformed. For example, %20s
  // may bring 20 characters to an 8-byte buffer, and %d%d wants two values where one slot is
  // given.
  const Case cases[] = {
      {"%n", &integer},    {"%d%n", &integer}, {"%p", &integer},   {"%s", &integer},
      {"%d", &text},       {"%lf", &integer},  {"%20s", &text},    {"%8c", &text},
      {"%ls", &text},      {"%d%d", &integer}, {"%[abc", &text},   {"%d", &none},
      {"%", &integer},     {"%lllld", &integer},
  };
  for (const auto& c : cases) {
    // The filler is renewed for each case, so a value stored before the refusal would show. The
    // input "12 34" would satisfy %d, hence -1 can come only from judging the pattern.
    std::memset(b.small, 0x5A, sizeof b.small);
    EXPECT_EQ(ScanPattern("12 34", c.pattern, *c.slots), -1) << c.pattern;
    EXPECT_EQ(b.small[0], 0x5A) << c.pattern;  // nothing written
  }
}

}  // namespace
}  // namespace regbridge
