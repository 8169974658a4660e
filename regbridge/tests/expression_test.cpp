#include "expression.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace regbridge {
namespace {

struct ValueCase {
  const char* text;
  double value;
};
template <size_t N>
void ExpectValues(const ValueCase (&cases)[N], const Variables& vars) {
  for (const auto& c : cases) {
    auto v = Evaluate(c.text, vars);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_NEAR(*v, c.value, 1e-12) << c.text;
  }
}

TEST(Expression, ComputesTheFormulaOperatorSet) {
  const Variables vars{{"A", 3}, {"AB", 10}, {"x_1", 0.5}};
  const ValueCase cases[] = {
      {"1+2*3", 7},         {"(1+2)*3", 9},        {"2^3^2", 512},       {"-2^2", -4},
      {"7%3", 1},           {"-7%3", -1},          {"7.5%2", 1.5},       {"10/4", 2.5},
      {"1=1", 1},           {"1==2", 0},           {"1<>2", 1},          {"2!=2", 0},
      {"1<2", 1},           {"2<=2", 1},           {"3>4", 0},           {"4>=4", 1},
      {"1 and 0", 0},       {"1 or 0", 1},         {"1 xor 1", 0},       {"0 nor 0", 1},
      {"1 nand 1", 0},      {"1&1", 1},            {"0|1", 1},
      {"not(0)", 1},         {"A=3 ? 10 : 20", 10}, {"A>3 ? 10 : 0 ? 1 : 2", 2},
      {"if(A=3,4,5)", 4},   {"abs(-2.5)", 2.5},    {"min(4,2,8)", 2},    {"max(4,2,8)", 8},
      {"floor(2.7)", 2},    {"ceil(2.1)", 3},      {"round(2.5)", 3},    {"trunc(-2.7)", -2},
      {"sqrt(16)", 4},      {"pow(2,10)", 1024},   {"clamp(0,5,3)", 3},  {"log10(1000)", 3},
      {"sgn(-4)", -1},      {"frac(2.25)", 0.25},  {"roundn(1.2345,2)", 1.23}, {"avg(1,2,3)", 2},
      {"AB/A", 10.0 / 3},   {"x_1*4", 2},          {"1e3+1", 1001},      {".5*4", 2},
      {"true+true", 2},     {"A = 3 and AB <> 3", 1},
      // Names and keywords in any letter case, implied products, comments.
      {"a + Ab", 13},       {"MAX(1, a) OR 0", 1}, {"A(AB)", 30},        {"2(A)A", 18},
      {"1/2A", 1.5},        {"2A^2", 18},          {"(A)2", 6},          {"A 2", 6},
      {"A /* x */ + 1 # y", 4},
      // Assignments, statements, and branches that are not taken.
      {"A := 5; A * 2", 10}, {"A *= 2;", 6},       {"if(1, A := 5, A := 7) + A", 10},
      {"A > 5 ? AB := 0 : AB", 10}, {"(A < 0) & (A := 9) | A", 1},
  };
  ExpectValues(cases, vars);
}

TEST(Expression, RefusesWhatDoesNotCompileOrIsNotFinite) {
  const Variables vars{{"A", 1}};
  const char* bad[] = {"",        "1+",       "(1",        "1)",      "B+1",     "frob(1)",
                       "min()",   "pow(1)",   "1 ? 2",     "A A",     "1/0",     "sqrt(-1)",
                       "1..2",    "#",        "A=\"1\"",   "andx",    "1 andx 1", "log(0)",
                       "1&&0",    "0||1",     "!A",        "2E",      "1e",      "2 3",
                       "B := 1",  "pi := 1",  "nequal(1, 2)", "1 <=> 2", "/* 1",  "sin 1"};
  for (const char* text : bad) EXPECT_FALSE(Evaluate(text, vars).has_value()) << text;
  std::string deep(5000, '(');
  EXPECT_FALSE(Evaluate(deep).has_value());
  EXPECT_FALSE(Evaluate(std::string(300, '(') + "1" + std::string(300, ')')).has_value());
}

// Statement forms and the swap operator of the formula language, with the
// variables of the peer table (A = 3, B = 0.5, X = 7). The values follow the
// language's documented rules: a sequence gives its last statement's value,
// a loop its body's last complete pass, switch its first case that holds.
TEST(Expression, TakesTheStatementFormsAndTheSwap) {
  const Variables vars{{"A", 3}, {"B", 0.5}, {"X", 7}};
  const ValueCase cases[] = {
      {"A <=> B; A", 0.5},                          {"A <=> B; B", 3},
      {"A <=> B; A <=> B; A - B", 2.5},             {"if (A > B) A <=> B; A", 0.5},
      {"swap(A, X); A - X", 4},                     {"if (A > 5) swap(A, B); A", 3},
      {"var y := 2; y * A", 6},                     {"var y; y + 1", 1},
      {"var y := A; y += X; y", 10},                {"{ A := 1; A + 1 }", 2},
      {"~(A := 4, A * 2)", 8},                      {"~{A := 4; A * 2}", 8},
      {"if (A > 2) 10; else 20;", 10},              {"if (A > 5) 10; else 20;", 20},
      {"if (A > 5) { 10 } else { 20 }", 20},        {"if (A < 1) 1; else if (A < 4) 2; else 3;", 2},
      {"if (A > 5) X := 0; else X := 1; X + A", 4}, {"if (A > 2) X := 0; else X := 1; X + A", 3},
      {"switch { case A < 1 : 10; case A < 4 : 20; default : 30; }", 20},
      {"switch { case A > 9 : X := 1; default : X := 2; } X", 2},
      {"var i := 0; while (i < 5) { i += 1; } i", 5},
      {"var s := 0; for (var i := 1; i <= 4; i += 1) { s += i; } s", 10},
      {"var i := 0; repeat i += 2; until (i >= 7); i", 8},
      {"var i := 0; while (1) { i += 1; if (i >= 3) break; } i", 3},
      {"var s := 0; for (var i := 0; i < 6; i += 1) { if (i % 2) continue; s += i; } s", 6},
      {"while (A > 10) { X := 0; } X", 7},           {"var i := 9; repeat i += 1; until (1); i", 10},
      {"for (var i := 0; i < 3; i += 1) { A *= 2 }", 24},
  };
  ExpectValues(cases, vars);
  // Swaps take two variables; declarations a name not bound yet; break and
  // continue a loop around them; a loop that never ends is cut off.
  const char* bad[] = {"A <=> 2",         "2 <=> A",          "A <=> Q",        "swap(A, 2)",
                       "swap(A)",         "var A := 1; A",
                       "var y := 1; var y := 2; y",           "break",          "if (A) continue",
                       "while (1) { A += 1 }", "repeat A += 1", "{ A := 1",     "if (A) 1; else"};
  for (const char* text : bad) EXPECT_FALSE(Evaluate(text, vars).has_value()) << text;
}

// Texts, vectors of the formula's own and return, by the language's
// documented rules (peer-table variables A = 3, B = 0.5, X = 7): texts compare
// case-sensitively in byte order, join with +, s[r0:r1] is the closed range
// and s[] the size, like and ilike match '*' (any run) and '?' (at most one);
// vectors take arithmetic element by element and sum, avg, min, max, mul over
// their elements; a return that runs leaves the expression without a number.
TEST(Expression, TakesTextsVectorsAndReturn) {
  const Variables vars{{"A", 3}, {"B", 0.5}, {"X", 7}};
  const ValueCase cases[] = {
      {"'abc' == 'abc'", 1},                         {"'abc' = 'ABC'", 0},
      {"'abc' < 'abd'", 1},                          {"'b' > 'abc'", 1},
      {"'abc' <> 'abc'", 0},                         {"'abc' + 'xyz' == 'abcxyz'", 1},
      {"'abcdefgh'[1:4] == 'bcde'", 1},              {"'abcdefgh'[ :5] == 'abcdef'", 1},
      {"'abcdefgh'[2 + 1: ] == 'defgh'", 1},         {"'abcdefgh'[4/2:3+2] == 'cdef'", 1},
      {"'abcdefgh'[:] == 'abcdefgh'", 1},            {"'abcdefgh'[1.67:2] == 'bc'", 1},
      {"'abc'[]", 3},                                {"('abc' + 'xyz')[]", 6},
      {"(('abc' + 'xyz')[1:4])[]", 4},               {"''[] + 1", 1},
      {"'bc' in 'abcd'", 1},                         {"'bd' in 'abcd'", 0},
      {"'abc123xyz' like 'a*123*yz?'", 1},           {"'ac' like 'a?c'", 1},
      {"'abc' like 'a?c'", 1},                       {"'abbc' like 'a?c'", 0},
      {"'ABC' like 'a*'", 0},                        {"'ABC' ilike 'a*'", 1},
      {"'it\\'s'[]", 4},                             {"'a#b' == 'a#b' // not a comment", 1},
      {"var s := 'ab'; s += 'cd'; s[]", 4},          {"var s := 'ab'; s := s + 'c'; s == 'abc'", 1},
      {"var s := 'ab'; var t := 'xyz'; s <=> t; s[]", 3},
      {"(A > 1 ? 'yes' : 'no') == 'yes'", 1},        {"'a' == 'b' or A", 1},
      {"var v[3] := {1, 2, 3}; v[0] + v[2]", 4},    {"var v[3] := {1, 2, 3}; v[1.9]", 2},
      {"var v[3] := {1, 2, 3}; sum(v)", 6},         {"var v[3] := {1, 2, 6}; avg(v)", 3},
      {"var v[3] := {4, 2, 6}; min(v) + max(v)", 8}, {"var v[3] := {4, 2, 6}; mul(v)", 48},
      {"var v[5] := {1, 2}; sum(v) + v[]", 8},      {"var v[4]; sum(v) + v[]", 4},
      {"var v[3] := {1, 2, 3}; v[1] := 7; sum(v)", 11},
      {"var v[3] := {1, 2, 3}; v[A - 1] += X; v[2]", 10},
      {"var v[3] := {1, 2, 3}; v += 1; sum(v)", 9},
      {"var v[3] := {1, 2, 3}; v := A; sum(v)", 9},
      {"var v[3] := {1, 2, 3}; var w[3] := {4, 5, 6}; sum(v * w)", 32},
      {"var v[3] := {1, 2, 3}; var w[2] := {10, 20}; sum(v + w)", 33},
      {"var v[3] := {1, -2, 3}; sum(abs(v))", 6},   {"var v[3] := {1, 2, 3}; sum(2v - 1)", 9},
      {"var v[3] := {1, 2, 3}; sum(v ^ 2)", 14},    {"var v[3] := {1, 2, 3}; sum(-v)", -6},
      {"var v[3] := {1, 2, 3}; sum(v > 1)", 2},     {"var v[3] := {1, 2, 3}; v[0] <=> v[2]; v[0] - v[2]", 2},
      {"var v[3] := {1, 2, 3}; var w[3]; w := v; swap(v[0], w[2]); sum(v) - sum(w)", 4},
      {"var v[4] := {1, 2, 3, 4}; var s := 0; for (var i := 0; i < v[]; i += 1) { s += v[i] * v[i]; } s", 30},
      {"if (A > 5) return [1]; A + 1", 4},          {"if (A > 5) { return [A, 'big']; } else X", 7},
  };
  ExpectValues(cases, vars);
  // A text is no number: neither the value nor an operand of arithmetic; a
  // range stays inside its text; vectors have a whole positive size (our
  // bound: 10000), as many initial values at most, and their indices lie
  // inside them; a variable keeps its kind; a text grows to 65536 characters.
  const char* bad[] = {"'abc'",          "'abc' + 1",         "'abc' == 1",         "'a' * 2",
                       "-'a'",           "1 in 'abc'",        "'a' like 1",         "A like B",
                       "abs('a')",       "'abc",              "'abc'[1:3] == 'bc'", "'abc'[2:1] == 'c'",
                       "'abc'[-1:1] == 'ab'", "var s := 'a'; s := 1; 1", "var s := 'a'; s -= 'a'; 1",
                       "A := 'a'; 1",    "var s := 'a'; s <=> A; 1",
                       "var v[3] := {1, 2, 3, 4}; 1", "var v[0]; 1", "var v[2.5]; 1", "var v[-1]; 1",
                       "var v[100000]; 1", "var v[3]; v[3]", "var v[3]; v[-1]", "var v[3]; v[1] := 'a'; 1",
                       "var v[3]; v + 'a'", "var v[3]; v <=> A; 1",
                       "var s := 'ab'; for (var i := 0; i < 20; i += 1) { s += s; } s[]",
                       // A return that runs: the values are the caller's, the value is none.
                       "return [A]",     "return [A] + 1",    "if (A > 1) return [1, 'x']; 2",
                       "for (var i := 0; i < 5; i += 1) { if (i == 2) return [i]; } 7",
                       "return [A",      "return A"};
  for (const char* text : bad) EXPECT_FALSE(Evaluate(text, vars).has_value()) << text;
}

TEST(Expression, NamesBindWholeNotByPrefix) {
  // A bound value never changes the meaning of a longer name that starts the same.
  EXPECT_FALSE(Evaluate("AB+1", {{"A", 5}}).has_value());
  EXPECT_EQ(Evaluate("AB+A", {{"A", 5}, {"AB", 1}}), 6);
}

TEST(Expression, TruncationSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(TruncateToInt64(2.9), 2);
  EXPECT_EQ(TruncateToInt64(-2.9), -2);
  EXPECT_EQ(TruncateToInt64(1e300), INT64_MAX);
  EXPECT_EQ(TruncateToInt64(-1e300), INT64_MIN);
}

// The peer's answers: every row of the table that the formula library named
// by the description files computed itself, with its variables bound.
std::filesystem::path PeerTable() {
  const char* shared = std::getenv("VORN_SHARED_DIR");
  std::filesystem::path dir = shared ? std::filesystem::path(shared)
                                     : std::filesystem::path(std::getenv("VORN_SOURCE_DIR")) / ".." / "shared";
  return dir / "data" / "formulas" / "exprtk_results.tsv";
}

TEST(Expression, AgreesWithThePeerTable) {
  const std::filesystem::path table = PeerTable();
  std::ifstream in(table);
  if (!in) GTEST_SKIP() << "no peer table at " << table << " (set VORN_SHARED_DIR to the shared folder)";
  const Variables vars{{"A", 3}, {"B", 0.5}, {"E", 2500}, {"S", 2}, {"X", 7}};
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    ++rows;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string want = line.substr(0, tab), text = line.substr(tab + 1);
    const std::optional<double> got = Evaluate(text, vars);
    char* end = nullptr;
    const double value = std::strtod(want.c_str(), &end);
    if (want == "error" || !std::isfinite(value)) {
      // Refused, or not finite: the module's formula value is 0 either way.
      EXPECT_FALSE(got.has_value()) << text << " gave " << got.value_or(0) << ", the peer " << want;
    } else {
      if (!got) {
        ADD_FAILURE() << text << " refused, the peer gives " << want;
        continue;
      }
      EXPECT_LE(std::fabs(*got - value), 1e-9 * std::fabs(value)) << text << " gave " << *got << ", the peer " << want;
    }
  }
  EXPECT_GT(rows, 0) << table;
}

}  // namespace
}  // namespace regbridge
