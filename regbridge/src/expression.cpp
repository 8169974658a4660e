#include "expression.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numeric>
#include <utility>
#include <variant>
#include <vector>

namespace regbridge {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEpsilon = 1e-10;  // tolerance of equal() and not_equal()

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool NameIs(std::string_view name, std::string_view word) {
  if (name.size() != word.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (Lower(name[i]) != word[i]) return false;
  return true;
}

bool Truth(double v) { return v != 0.0; }

// Exact powers of ten 10^0 .. 10^308, as the decimal literals give them.
double Pow10(int e) {
  static const std::array<double, 309> table = [] {
    std::array<double, 309> t{};
    for (int i = 0; i < 309; ++i) t[i] = std::strtod(("1e" + std::to_string(i)).c_str(), nullptr);
    return t;
  }();
  return table[e];
}

// Rounding half away from zero, through floor and ceil as the library does:
// its results differ from std::round just below one half.
double Round(double v) { return v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }
double RoundN(double v, double digits) {
  const int n = digits >= 16 ? 16 : digits >= 0 ? static_cast<int>(std::floor(digits)) : 0;
  const double p = Pow10(n);
  return v < 0 ? std::ceil(v * p - 0.5) / p : std::floor(v * p + 0.5) / p;
}
double Equal(double a, double b) {
  return std::fabs(a - b) <= std::max(1.0, std::max(std::fabs(a), std::fabs(b))) * kEpsilon ? 1 : 0;
}
double Ncdf(double v) {
  const double cnd = 0.5 * (1 + std::erf(std::fabs(v) / std::sqrt(2.0)));
  return v < 0 ? 1 - cnd : cnd;
}

// Built-in functions: name, arity (-1: one or more), implementation, and
// whether a vector as the only argument gives its elements (sum(v)). A
// function of one argument applies to each element of a vector. "if" is not
// here: only the branch it chooses is evaluated.
using Args = std::vector<double>;
struct Function {
  std::string_view name;
  int arity;
  double (*apply)(const Args& a);
  bool overElements = false;
};
const Function kFunctions[] = {
    {"abs", 1, [](const Args& a) { return std::fabs(a[0]); }},
    {"ceil", 1, [](const Args& a) { return std::ceil(a[0]); }},
    {"floor", 1, [](const Args& a) { return std::floor(a[0]); }},
    {"round", 1, [](const Args& a) { return Round(a[0]); }},
    {"trunc", 1, [](const Args& a) { return std::trunc(a[0]); }},
    {"frac", 1, [](const Args& a) { return a[0] - std::trunc(a[0]); }},
    {"sgn", 1, [](const Args& a) { return a[0] > 0 ? 1.0 : a[0] < 0 ? -1.0 : 0.0; }},
    {"sqrt", 1, [](const Args& a) { return std::sqrt(a[0]); }},
    {"exp", 1, [](const Args& a) { return std::exp(a[0]); }},
    {"expm1", 1, [](const Args& a) { return std::expm1(a[0]); }},
    {"log", 1, [](const Args& a) { return std::log(a[0]); }},
    {"log10", 1, [](const Args& a) { return std::log10(a[0]); }},
    {"log1p", 1, [](const Args& a) { return std::log1p(a[0]); }},
    {"log2", 1, [](const Args& a) { return std::log2(a[0]); }},
    {"sin", 1, [](const Args& a) { return std::sin(a[0]); }},
    {"cos", 1, [](const Args& a) { return std::cos(a[0]); }},
    {"tan", 1, [](const Args& a) { return std::tan(a[0]); }},
    {"cot", 1, [](const Args& a) { return 1 / std::tan(a[0]); }},
    {"sec", 1, [](const Args& a) { return 1 / std::cos(a[0]); }},
    {"csc", 1, [](const Args& a) { return 1 / std::sin(a[0]); }},
    {"asin", 1, [](const Args& a) { return std::asin(a[0]); }},
    {"acos", 1, [](const Args& a) { return std::acos(a[0]); }},
    {"atan", 1, [](const Args& a) { return std::atan(a[0]); }},
    {"sinh", 1, [](const Args& a) { return std::sinh(a[0]); }},
    {"cosh", 1, [](const Args& a) { return std::cosh(a[0]); }},
    {"tanh", 1, [](const Args& a) { return std::tanh(a[0]); }},
    {"asinh", 1, [](const Args& a) { return std::asinh(a[0]); }},
    {"acosh", 1, [](const Args& a) { return std::acosh(a[0]); }},
    {"atanh", 1, [](const Args& a) { return std::atanh(a[0]); }},
    {"sinc", 1, [](const Args& a) {
       return std::fabs(a[0]) >= std::numeric_limits<double>::epsilon() ? std::sin(a[0]) / a[0] : 1.0;
     }},
    {"deg2rad", 1, [](const Args& a) { return a[0] * (kPi / 180); }},
    {"rad2deg", 1, [](const Args& a) { return a[0] * (180 / kPi); }},
    {"deg2grad", 1, [](const Args& a) { return a[0] * (10.0 / 9.0); }},
    {"grad2deg", 1, [](const Args& a) { return a[0] * (9.0 / 10.0); }},
    {"erf", 1, [](const Args& a) { return std::erf(a[0]); }},
    {"erfc", 1, [](const Args& a) { return std::erfc(a[0]); }},
    {"ncdf", 1, [](const Args& a) { return Ncdf(a[0]); }},
    {"not", 1, [](const Args& a) { return Truth(a[0]) ? 0.0 : 1.0; }},
    {"pow", 2, [](const Args& a) { return std::pow(a[0], a[1]); }},
    {"root", 2, [](const Args& a) { return std::pow(a[0], 1 / a[1]); }},
    {"logn", 2, [](const Args& a) { return std::log(a[0]) / std::log(a[1]); }},
    {"atan2", 2, [](const Args& a) { return std::atan2(a[0], a[1]); }},
    {"hypot", 2, [](const Args& a) { return std::hypot(a[0], a[1]); }},
    {"roundn", 2, [](const Args& a) { return RoundN(a[0], a[1]); }},
    {"equal", 2, [](const Args& a) { return Equal(a[0], a[1]); }},
    {"not_equal", 2, [](const Args& a) { return 1 - Equal(a[0], a[1]); }},
    {"clamp", 3, [](const Args& a) { return a[1] < a[0] ? a[0] : a[1] > a[2] ? a[2] : a[1]; }},
    // Pushes a value inside the range out to the nearer bound.
    {"iclamp", 3, [](const Args& a) {
       return a[1] <= a[0] || a[1] >= a[2] ? a[1] : a[1] - a[0] < a[2] - a[1] ? a[0] : a[2];
     }},
    {"inrange", 3, [](const Args& a) { return a[0] <= a[1] && a[1] <= a[2] ? 1.0 : 0.0; }},
    {"min", -1, [](const Args& a) { double m = a[0]; for (double v : a) m = v < m ? v : m; return m; }, true},
    {"max", -1, [](const Args& a) { double m = a[0]; for (double v : a) m = v > m ? v : m; return m; }, true},
    {"sum", -1, [](const Args& a) { return std::accumulate(a.begin(), a.end(), 0.0); }, true},
    {"avg", -1, [](const Args& a) { return std::accumulate(a.begin(), a.end(), 0.0) / double(a.size()); }, true},
    {"mul", -1, [](const Args& a) { double m = 1; for (double v : a) m *= v; return m; }, true},
    {"mand", -1, [](const Args& a) { for (double v : a) if (!Truth(v)) return 0.0; return 1.0; }},
    {"mor", -1, [](const Args& a) { for (double v : a) if (Truth(v)) return 1.0; return 0.0; }},
};

struct Constant {
  std::string_view name;
  double value;
};
const Constant kConstants[] = {
    {"pi", kPi}, {"epsilon", kEpsilon}, {"inf", std::numeric_limits<double>::infinity()},
    {"true", 1}, {"false", 0},
};

// Word operators and the words of the statements are never operands, so they
// never start an implicit product.
constexpr std::string_view kWordOperators[] = {"and", "nand", "or",    "nor", "xor",  "xnor",
                                               "in",  "like", "ilike", "else", "until"};

// Bounds of what one evaluation may take, so that a formula of a description
// file can neither hang the module nor exhaust its memory: loop passes,
// elements of a vector, characters of a text.
constexpr long kMaxLoopPasses = 10000;
constexpr double kMaxVectorSize = 10000;
constexpr size_t kMaxTextSize = 65536;

const Function* FindFunction(std::string_view name) {
  for (const auto& f : kFunctions)
    if (NameIs(name, f.name)) return &f;
  return nullptr;
}
bool IsWordOperator(std::string_view name) {
  for (auto w : kWordOperators)
    if (NameIs(name, w)) return true;
  return false;
}

struct Failed {};

// A value of the language: a number, a text, or a vector the formula
// declared. Where a number is wanted a vector stands for its first element; a
// text never does, so a formula whose value is a text fails.
using Vector = std::vector<double>;
using Value = std::variant<double, std::string, Vector>;

double Num(const Value& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const Vector* vec = std::get_if<Vector>(&v)) return vec->front();
  throw Failed{};
}
const std::string* TextOf(const Value& v) { return std::get_if<std::string>(&v); }
double NotANumber() { return std::numeric_limits<double>::quiet_NaN(); }

// A numeric operation on numbers and vectors, element by element up to the
// shorter vector's end; texts take none.
template <class F>
Value Elementwise(const Value& a, const Value& b, F f) {
  if (TextOf(a) || TextOf(b)) throw Failed{};
  const Vector* va = std::get_if<Vector>(&a);
  const Vector* vb = std::get_if<Vector>(&b);
  if (!va && !vb) return f(std::get<double>(a), std::get<double>(b));
  const size_t n = std::min(va ? va->size() : SIZE_MAX, vb ? vb->size() : SIZE_MAX);
  Vector r(n);
  for (size_t i = 0; i < n; ++i) r[i] = f(va ? (*va)[i] : std::get<double>(a), vb ? (*vb)[i] : std::get<double>(b));
  return r;
}
template <class F>
Value Elementwise(const Value& a, F f) {
  if (const Vector* v = std::get_if<Vector>(&a)) {
    Vector r(v->size());
    std::transform(v->begin(), v->end(), r.begin(), f);
    return r;
  }
  return f(Num(a));
}

// The arithmetic operators, also behind the compound assignments; + joins two
// texts.
Value Arithmetic(char op, const Value& a, const Value& b) {
  switch (op) {
    case '+':
      if (TextOf(a) && TextOf(b)) {
        if (TextOf(a)->size() + TextOf(b)->size() > kMaxTextSize) throw Failed{};
        return *TextOf(a) + *TextOf(b);
      }
      return Elementwise(a, b, std::plus<>{});
    case '-': return Elementwise(a, b, std::minus<>{});
    case '*': return Elementwise(a, b, std::multiplies<>{});
    case '/': return Elementwise(a, b, std::divides<>{});
    case '%': return Elementwise(a, b, [](double x, double y) { return std::fmod(x, y); });
    case '^': return Elementwise(a, b, [](double x, double y) { return std::pow(x, y); });
  }
  throw Failed{};
}

// The wildcard match of like and ilike: '*' stands for any run of characters,
// '?' for at most one. Row j of pattern position i tells whether the pattern
// from i on matches the text from j on.
bool WildcardMatch(std::string_view text, std::string_view pattern, bool noCase) {
  const size_t n = text.size();
  std::vector<char> next(n + 1, 0), row(n + 1);
  next[n] = 1;
  for (size_t i = pattern.size(); i-- > 0;) {
    const char p = pattern[i];
    for (size_t j = n + 1; j-- > 0;) {
      if (p == '*') row[j] = next[j] || (j < n && row[j + 1]);
      else if (p == '?') row[j] = next[j] || (j < n && next[j + 1]);
      else row[j] = j < n && (noCase ? Lower(p) == Lower(text[j]) : p == text[j]) && next[j + 1];
    }
    std::swap(row, next);
  }
  return next[0] != 0;
}

// The comparisons: numbers and vectors element by element, two texts as
// texts (byte order, letter case counts); in, like and ilike take texts only.
template <class Op> bool NumbersCompare(double a, double b) { return Op{}(a, b); }
template <class Op> bool TextsCompare(const std::string& a, const std::string& b) { return Op{}(a, b); }
struct Comparison {
  std::string_view token;  // a word when it begins with a letter
  bool (*numbers)(double, double);
  bool (*texts)(const std::string&, const std::string&);
};
const Comparison kComparisons[] = {
    {"==", NumbersCompare<std::equal_to<>>, TextsCompare<std::equal_to<>>},
    {"=", NumbersCompare<std::equal_to<>>, TextsCompare<std::equal_to<>>},
    {"<>", NumbersCompare<std::not_equal_to<>>, TextsCompare<std::not_equal_to<>>},
    {"!=", NumbersCompare<std::not_equal_to<>>, TextsCompare<std::not_equal_to<>>},
    {"<=", NumbersCompare<std::less_equal<>>, TextsCompare<std::less_equal<>>},
    {">=", NumbersCompare<std::greater_equal<>>, TextsCompare<std::greater_equal<>>},
    {"<", NumbersCompare<std::less<>>, TextsCompare<std::less<>>},
    {">", NumbersCompare<std::greater<>>, TextsCompare<std::greater<>>},
    {"in", nullptr, [](const std::string& a, const std::string& b) { return b.find(a) != std::string::npos; }},
    {"like", nullptr, [](const std::string& a, const std::string& b) { return WildcardMatch(a, b, false); }},
    {"ilike", nullptr, [](const std::string& a, const std::string& b) { return WildcardMatch(a, b, true); }},
};

// Recursive descent, lowest precedence first: statements (;), assignments and
// swaps, ?:, or-family, and-family, comparisons, + -, * / % and implicit
// products, unary signs, ^ (right-associative); blocks, declarations,
// if/else, switch, the loops and return are operands. Values are computed
// while parsing; a branch that is not taken is parsed with its assignments
// switched off, and a loop parses its text again for every pass.
class Parser {
 public:
  Parser(std::string_view text, const Variables& vars) : s_(text), vars_(vars.begin(), vars.end()) {}

  double Run() {
    const Value v = Sequence("");
    Skip();
    if (pos_ != s_.size()) throw Failed{};
    return Num(v);
  }

 private:
  // How the statements being parsed are left: normally, or by break or
  // continue (the rest of the loop's body is then parsed with assignments off).
  enum class Exit { None, Break, Continue };

  // Statements separated by ";" up to `closing` (not taken) or the end of the
  // text, or up to the word "until" of a repeat loop; the value of the last.
  // The ";" after a closing brace may be left out.
  Value Sequence(std::string_view closing) {
    Value v = Assignment();
    for (;;) {
      const bool afterBlock = last_ == Last::Block;
      Skip();
      if (pos_ == s_.size() || (!closing.empty() && s_.substr(pos_, closing.size()) == closing) ||
          NameIs(PeekName(), "until"))
        return v;
      if (!Eat(";")) {
        if (!afterBlock) return v;
      }
      Skip();
      if (pos_ == s_.size() || (!closing.empty() && s_.substr(pos_, closing.size()) == closing) ||
          NameIs(PeekName(), "until"))
        return v;
      v = Assignment();
    }
  }

  // The kind of the last token read, which decides where a product is implied.
  enum class Last { Other, Number, Name, Close, Block };

  // White space and comments: "//" and "#" to the end of the line, "/* */".
  void Skip() {
    for (;;) {
      while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
      std::string_view rest = s_.substr(pos_);
      if (rest.starts_with("//") || rest.starts_with("#")) {
        size_t end = s_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? s_.size() : end;
      } else if (rest.starts_with("/*")) {
        size_t end = s_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) throw Failed{};
        pos_ = end + 2;
      } else {
        return;
      }
    }
  }
  bool Eat(std::string_view token) {
    Skip();
    if (s_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    last_ = token == ")" ? Last::Close : Last::Other;
    return true;
  }
  void Expect(std::string_view token) {
    if (!Eat(token)) throw Failed{};
  }
  // The name at the current position, without taking it.
  std::string_view PeekName() {
    Skip();
    size_t end = pos_;
    if (end < s_.size() && IsNameStart(s_[end]))
      while (end < s_.size() && IsNameChar(s_[end])) ++end;
    return s_.substr(pos_, end - pos_);
  }
  bool EatWord(std::string_view word) {
    std::string_view name = PeekName();
    if (!NameIs(name, word)) return false;
    pos_ += name.size();
    last_ = Last::Other;
    return true;
  }

  struct Depth {
    explicit Depth(int& d) : d_(d) {
      if (++d_ > 200) throw Failed{};
    }
    ~Depth() { --d_; }
    int& d_;
  };
  // Parses with assignments switched off when the value is not used.
  template <class F>
  auto Unused(bool unused, F&& parse) {
    skip_ += unused;
    auto v = parse();
    skip_ -= unused;
    return v;
  }

  // What an assignment or a swap changes: a variable, or one element of a
  // vector variable.
  struct Target {
    Value* var;
    long element;  // -1: the whole variable
  };
  double& Element(const Target& t) const {
    Vector* vec = std::get_if<Vector>(t.var);
    if (!vec || static_cast<size_t>(t.element) >= vec->size()) throw Failed{};
    return (*vec)[t.element];
  }
  Value Get(const Target& t) const {
    if (t.element >= 0) return Element(t);
    return *t.var;
  }
  // A variable keeps its kind: a number takes numbers, a text texts, a vector
  // a number for every element or a vector's elements up to the shorter end.
  void Set(const Target& t, const Value& v) {
    const bool text = TextOf(v) != nullptr;
    if (text != (t.element < 0 && std::holds_alternative<std::string>(*t.var))) throw Failed{};
    if (skip_) return;
    if (t.element >= 0) {
      Element(t) = Num(v);
    } else if (Vector* into = std::get_if<Vector>(t.var)) {
      if (const Vector* from = std::get_if<Vector>(&v))
        std::copy_n(from->begin(), std::min(from->size(), into->size()), into->begin());
      else
        std::fill(into->begin(), into->end(), Num(v));
    } else if (text) {
      *t.var = v;
    } else {
      *t.var = Num(v);
    }
  }
  // A bound variable, or an element v[i] of a vector variable, at the current
  // position; nullopt (with the position moved) for anything else.
  std::optional<Target> ParseTarget() {
    std::string_view name = PeekName();
    auto var = name.empty() ? vars_.end() : vars_.find(name);
    if (var == vars_.end()) return std::nullopt;
    pos_ += name.size();
    last_ = Last::Name;
    Target t{&var->second, -1};
    if (const Vector* vec = std::get_if<Vector>(t.var); vec && Eat("[")) {
      if (Eat("]")) return std::nullopt;  // v[], the size
      t.element = static_cast<long>(Index(vec->size()));
      Expect("]");
    }
    return t;
  }
  // An index expression: truncated, it must lie inside the size.
  size_t Index(size_t size) {
    const double i = std::trunc(Num(Assignment()));
    if (i >= 0 && i < static_cast<double>(size)) return static_cast<size_t>(i);
    if (skip_) return 0;
    throw Failed{};
  }

  Value Assignment() {
    Depth guard(depth_);
    const size_t start = pos_;
    const Last last = last_;
    // A target followed by an operator: found with the index's assignments
    // off, then parsed again for real.
    if (Unused(true, [&] { return ParseTarget(); })) {
      Skip();
      static constexpr std::string_view kOps[] = {"<=>", ":=", "+=", "-=", "*=", "/=", "%="};
      for (std::string_view op : kOps) {
        if (s_.substr(pos_, op.size()) != op) continue;
        pos_ = start;
        const Target target = *ParseTarget();
        Skip();
        pos_ += op.size();
        if (op == "<=>") return Swap(target);
        const Value r = Assignment();
        const Value v = op == ":=" ? r : Arithmetic(op[0], Get(target), r);
        Set(target, v);
        return skip_ ? v : Get(target);
      }
    }
    pos_ = start;
    last_ = last;
    return Ternary();
  }
  // The swap x <=> y or swap(x, y) of two variables or elements of one kind;
  // the value is y's after the swap.
  Value Swap(const Target& a) {
    const std::optional<Target> b = ParseTarget();
    if (!b) throw Failed{};
    Value va = Get(a), vb = Get(*b);
    if (va.index() != vb.index()) throw Failed{};
    Set(a, vb);
    Set(*b, va);
    return Get(*b);
  }
  Value SwapCall() {
    Expect("(");
    const std::optional<Target> a = ParseTarget();
    if (!a) throw Failed{};
    Expect(",");
    Value v = Swap(*a);
    Expect(")");
    return v;
  }
  Value Ternary() {
    Value c = Or();
    if (!Eat("?")) return c;
    const bool taken = Truth(Num(c));
    Value a = Unused(!taken, [&] { return Assignment(); });
    Expect(":");
    Value b = Unused(taken, [&] { return Assignment(); });
    return taken ? a : b;
  }
  Value Or() {
    Value v = And();
    for (;;) {
      if (Eat("|")) {  // short-circuit
        const bool a = Truth(Num(v));
        const bool b = Truth(Num(Unused(a, [&] { return And(); })));
        v = double(a || b);
        continue;
      }
      enum { kOr, kNor, kXor, kXnor } op;
      if (EatWord("or")) op = kOr;
      else if (EatWord("nor")) op = kNor;
      else if (EatWord("xor")) op = kXor;
      else if (EatWord("xnor")) op = kXnor;
      else return v;
      v = Elementwise(v, And(), [op](double x, double y) {
        const bool a = Truth(x), b = Truth(y);
        return double(op == kOr ? (a || b) : op == kNor ? !(a || b) : op == kXor ? a != b : a == b);
      });
    }
  }
  Value And() {
    Value v = Compare();
    for (;;) {
      if (Eat("&")) {  // short-circuit
        const bool a = Truth(Num(v));
        const bool b = Truth(Num(Unused(!a, [&] { return Compare(); })));
        v = double(a && b);
        continue;
      }
      bool nand;
      if (EatWord("and")) nand = false;
      else if (EatWord("nand")) nand = true;
      else return v;
      v = Elementwise(v, Compare(), [nand](double x, double y) { return double(nand != (Truth(x) && Truth(y))); });
    }
  }
  Value Compare() {
    Value v = Additive();
    for (;;) {
      const Comparison* op = nullptr;
      for (const auto& c : kComparisons)
        if (IsNameStart(c.token[0]) ? EatWord(c.token) : Eat(c.token)) {
          op = &c;
          break;
        }
      if (!op) return v;
      const Value r = Additive();
      if (TextOf(v) || TextOf(r)) {
        if (!TextOf(v) || !TextOf(r)) throw Failed{};
        v = double(op->texts(*TextOf(v), *TextOf(r)));
      } else {
        if (!op->numbers) throw Failed{};
        v = Elementwise(v, r, [op](double x, double y) { return double(op->numbers(x, y)); });
      }
    }
  }
  Value Additive() {
    Value v = Multiplicative();
    for (;;) {
      if (Eat("+")) v = Arithmetic('+', v, Multiplicative());
      else if (Eat("-")) v = Arithmetic('-', v, Multiplicative());
      else return v;
    }
  }
  Value Multiplicative() {
    Value v = Unary();
    for (;;) {
      if (Eat("*")) v = Arithmetic('*', v, Unary());
      else if (Eat("/")) v = Arithmetic('/', v, Unary());
      else if (Eat("%")) v = Arithmetic('%', v, Unary());
      else if (ImpliedProduct()) v = Arithmetic('*', v, Unary());
      else return v;
    }
  }
  // A number before a name or a bracket, a closing bracket before a number,
  // name or bracket, and a variable before a bracket or a number multiply:
  // 2A, 2(3), (A)(B), A(B).
  bool ImpliedProduct() {
    Skip();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    const bool number = IsDigit(c) || (c == '.' && pos_ + 1 < s_.size() && IsDigit(s_[pos_ + 1]));
    const bool open = c == '(';
    const bool name = IsNameStart(c) && !IsWordOperator(PeekName());
    switch (last_) {
      case Last::Number: return name || open;
      case Last::Close: return number || name || open;
      case Last::Name: return number || open;
      default: return false;
    }
  }
  Value Unary() {
    Depth guard(depth_);
    if (Eat("-")) return Elementwise(Unary(), std::negate<>{});
    if (Eat("+")) return Elementwise(Unary(), [](double x) { return x; });
    return Power();
  }
  Value Power() {
    Value base = Primary();
    if (Eat("^")) return Arithmetic('^', base, Unary());
    return base;
  }
  Value Primary() {
    Skip();
    if (pos_ >= s_.size()) throw Failed{};
    const char c = s_[pos_];
    if (c == '(') {
      Eat("(");
      Value v = Assignment();
      Expect(")");
      return Subscript(v);
    }
    if (IsDigit(c) || c == '.') return Number();
    if (c == '\'') return Subscript(TextLiteral());
    if (c == '{') return Block("{", "}");
    if (c == '~') return MultiSequence();
    std::string_view name = PeekName();
    if (name.empty()) throw Failed{};
    pos_ += name.size();
    last_ = Last::Name;
    if (NameIs(name, "var")) return Declaration();
    if (NameIs(name, "switch")) return Switch();
    if (NameIs(name, "while")) return While();
    if (NameIs(name, "repeat")) return Repeat();
    if (NameIs(name, "for")) return For();
    if (NameIs(name, "swap")) return SwapCall();
    if (NameIs(name, "return")) return Return();
    if (NameIs(name, "break") || NameIs(name, "continue")) {
      if (loops_ == 0) throw Failed{};
      if (!skip_) {
        exit_ = NameIs(name, "break") ? Exit::Break : Exit::Continue;
        ++skip_;  // the rest of the body up to the loop's end is not run
      }
      last_ = Last::Other;
      return NotANumber();
    }
    if (const Function* f = FindFunction(name); f || NameIs(name, "if")) {
      Skip();
      if (pos_ >= s_.size() || s_[pos_] != '(') throw Failed{};
      return f ? Call(*f) : If();
    }
    if (auto var = vars_.find(name); var != vars_.end()) return Subscript(var->second);
    for (const auto& k : kConstants)
      if (NameIs(name, k.name)) return k.value;
    throw Failed{};
  }
  // After a text or a vector: its size [], a text's range [r0:r1] (either
  // end may be left out; both inside the text, r0 <= r1) or a vector's
  // element [i].
  Value Subscript(const Value& v) {
    const std::string* text = TextOf(v);
    const Vector* vec = std::get_if<Vector>(&v);
    if ((!text && !vec) || !Eat("[")) return v;
    if (Eat("]")) return static_cast<double>(text ? text->size() : vec->size());
    if (vec) {
      const size_t i = Index(vec->size());
      Expect("]");
      return (*vec)[i];
    }
    double first = 0, last = static_cast<double>(text->size()) - 1;
    if (!Eat(":")) {
      first = std::trunc(Num(Assignment()));
      Expect(":");
    }
    if (!Eat("]")) {
      last = std::trunc(Num(Assignment()));
      Expect("]");
    }
    if (!(first >= 0 && first <= last && last < static_cast<double>(text->size()))) {
      if (skip_) return std::string();
      throw Failed{};
    }
    return text->substr(static_cast<size_t>(first), static_cast<size_t>(last - first) + 1);
  }
  // 'text': a backslash takes the next character, \n \r \t \a \b \f \v \0
  // standing for their control characters.
  Value TextLiteral() {
    static constexpr char kEscapes[][2] = {{'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'a', '\a'},
                                           {'b', '\b'}, {'f', '\f'}, {'v', '\v'}, {'0', '\0'}};
    std::string text;
    for (++pos_;; ++pos_) {
      if (pos_ >= s_.size()) throw Failed{};
      char c = s_[pos_];
      if (c == '\'') break;
      if (c == '\\') {
        if (++pos_ >= s_.size()) throw Failed{};
        c = s_[pos_];
        for (const auto& e : kEscapes)
          if (c == e[0]) c = e[1];
      }
      text += c;
    }
    ++pos_;
    last_ = Last::Other;
    return text;
  }
  Value Call(const Function& f) {
    Expect("(");
    std::vector<Value> args;
    Skip();
    if (s_.substr(pos_, 1) != ")") {
      do args.push_back(Assignment());
      while (Eat(","));
    }
    Expect(")");
    if (f.arity >= 0 ? int(args.size()) != f.arity : args.empty()) throw Failed{};
    if (f.arity == 1) return Elementwise(args[0], [&f](double x) { return f.apply(Args{x}); });
    if (const Vector* v = std::get_if<Vector>(&args[0]); v && f.overElements && args.size() == 1)
      return f.apply(*v);
    Args numbers;
    for (const Value& a : args) numbers.push_back(Num(a));
    return f.apply(numbers);
  }
  // if (c, a, b), or the statement if (c) a [;] [else b]: a block or one
  // statement each; without else a condition that fails gives no value.
  Value If() {
    Expect("(");
    const bool taken = Truth(Num(Assignment()));
    if (Eat(",")) {
      Value a = Unused(!taken, [&] { return Assignment(); });
      Expect(",");
      Value b = Unused(taken, [&] { return Assignment(); });
      Expect(")");
      return taken ? a : b;
    }
    Expect(")");
    Value a = Unused(!taken, [&] { return Branch(); });
    const Last afterA = last_;
    const size_t end = pos_;
    Eat(";");
    if (!EatWord("else")) {
      pos_ = end;
      last_ = afterA;
      return taken ? a : NotANumber();
    }
    Value b = Unused(taken, [&] { return Branch(); });
    return taken ? a : b;
  }
  // A block or one statement.
  Value Branch() {
    Skip();
    if (s_.substr(pos_, 1) == "{") return Block("{", "}");
    return Assignment();
  }
  // ~( a, b, ... ) or ~{ a; b; ... }: each in turn, the value of the last;
  // commas and semicolons both separate.
  Value MultiSequence() {
    Expect("~");
    const bool brace = Eat("{");
    if (!brace) Expect("(");
    const std::string_view close = brace ? "}" : ")";
    Value v = Sequence(close);
    while (Eat(",")) v = Sequence(close);
    Expect(close);
    last_ = brace ? Last::Block : Last::Close;
    return v;
  }
  Value Block(std::string_view open, std::string_view close) {
    Expect(open);
    Value v = Sequence(close);
    Expect(close);
    last_ = close == "}" ? Last::Block : Last::Close;
    return v;
  }
  // var name [:= value] declares a number (0 without a value) or a text;
  // var name[n] [:= {a, b, ...}] a vector of n elements (a positive whole
  // number), the first ones given, the rest 0. A name that is already bound
  // cannot be declared again, except by the same declaration on a later pass
  // of a loop.
  Value Declaration() {
    const std::string_view name = PeekName();
    if (name.empty() || FindFunction(name) || IsWordOperator(name)) throw Failed{};
    for (const auto& k : kConstants)
      if (NameIs(name, k.name)) throw Failed{};
    const size_t at = pos_ + 1;
    pos_ += name.size();
    last_ = Last::Name;
    const std::string key(name);
    if (vars_.count(key) && declaredAt_[key] != at) throw Failed{};
    Value v = 0.0;
    if (Eat("[")) {
      const double n = Num(Assignment());
      Expect("]");
      if (!(n >= 1 && n <= kMaxVectorSize && n == std::floor(n))) throw Failed{};
      Vector items(static_cast<size_t>(n), 0.0);
      if (Eat(":=")) {
        Expect("{");
        size_t i = 0;
        if (!Eat("}")) {
          do {
            const double item = Num(Assignment());
            if (i == items.size()) throw Failed{};
            items[i++] = item;
          } while (Eat(","));
          Expect("}");
        }
      }
      v = std::move(items);
    } else if (Eat(":=")) {
      v = Assignment();
      if (!TextOf(v)) v = Num(v);
    }
    // A skipped declaration still makes the name known, with its kind, so
    // that the text parses.
    if (!skip_) vars_[key] = v;
    else vars_.try_emplace(key, v);
    declaredAt_[key] = at;
    return v;
  }
  // switch { case c : e; ... default : e; }: the value of the first case whose
  // condition holds, else of the default.
  Value Switch() {
    Expect("{");
    bool done = false;
    Value result = NotANumber();
    bool hasDefault = false;
    while (EatWord("case")) {
      const bool c = Truth(Num(Unused(done, [&] { return Assignment(); })));
      Expect(":");
      const bool run = !done && c;
      Value v = Unused(!run, [&] { return Branch(); });
      Eat(";");
      if (run) {
        result = v;
        done = true;
      }
    }
    if (EatWord("default")) {
      hasDefault = true;
      Expect(":");
      Value v = Unused(done, [&] { return Branch(); });
      Eat(";");
      if (!done) result = v;
    }
    if (!hasDefault) throw Failed{};
    Expect("}");
    last_ = Last::Block;
    return result;
  }
  // return [a, b, ...]: ends the evaluation, handing the values to the
  // caller's list of results; the expression's own value is then not a
  // number, so the formula fails. Untaken, it is only parsed.
  Value Return() {
    Expect("[");
    if (!Eat("]")) {
      do Assignment();
      while (Eat(","));
      Expect("]");
    }
    if (!skip_) throw Failed{};
    return NotANumber();
  }

  // One pass of a loop's body; answers false when the loop ends here (break).
  bool Pass(bool run, Value* value) {
    ++loops_;
    Value v = Unused(!run, [&] { return Branch(); });
    --loops_;
    if (!run) return false;
    const Exit exit = std::exchange(exit_, Exit::None);
    if (exit != Exit::None) --skip_;
    if (exit == Exit::None) *value = std::move(v);
    if (++passes_ > kMaxLoopPasses) throw Failed{};
    return exit != Exit::Break;
  }
  // The loops answer the value of their body's last complete pass.
  Value While() {
    Expect("(");
    const size_t condition = pos_;
    Value result = NotANumber();
    for (;;) {
      pos_ = condition;
      const bool run = Truth(Num(Assignment())) && !skip_;
      Expect(")");
      if (!Pass(run, &result) || !run) break;
    }
    last_ = Last::Block;
    return result;
  }
  // repeat statements until (c): the body runs at least once.
  Value Repeat() {
    const size_t body = pos_;
    Value result = NotANumber();
    for (const bool run = !skip_;;) {
      pos_ = body;
      ++loops_;
      Value v = Unused(!run, [&] { return Sequence(""); });
      --loops_;
      const Exit exit = run ? std::exchange(exit_, Exit::None) : Exit::None;
      if (exit != Exit::None) --skip_;
      if (run && exit == Exit::None) result = std::move(v);
      if (!EatWord("until")) throw Failed{};
      Expect("(");
      const bool stop = Truth(Num(Assignment()));
      Expect(")");
      if (!run || stop || exit == Exit::Break) break;
      if (++passes_ > kMaxLoopPasses) throw Failed{};
    }
    last_ = Last::Block;
    return result;
  }
  Value For() {
    Expect("(");
    Skip();
    if (!(s_.substr(pos_, 1) == ";")) Assignment();
    Expect(";");
    const size_t condition = pos_;
    Value result = NotANumber();
    for (;;) {
      pos_ = condition;
      const bool run = Truth(Num(Assignment())) && !skip_;
      Expect(";");
      const size_t step = pos_;
      // The step runs after each complete pass, not before the first.
      Unused(true, [&] { return StepOrNothing(); });
      Expect(")");
      if (!Pass(run, &result) || !run) break;
      const size_t after = pos_;
      pos_ = step;
      StepOrNothing();
      pos_ = after;
    }
    last_ = Last::Block;
    return result;
  }
  Value StepOrNothing() {
    Skip();
    if (s_.substr(pos_, 1) == ")") return 0.0;
    return Assignment();
  }

  // A number as the formula library reads it: digits with at most one point,
  // then an exponent whose letter must be followed by a sign or a digit. The
  // value is built as that library builds it (integer digits, then the
  // fraction's digits divided by their power of ten, then the exponent), so
  // that results which round the last digit, as roundn(2.555, 2) does, agree.
  double Number() {
    double value = 0;
    size_t p = pos_;
    auto digits = [&](double& into) {
      size_t n = 0;
      for (; p < s_.size() && IsDigit(s_[p]); ++p, ++n) into = into * 10 + (s_[p] - '0');
      return n;
    };
    const size_t whole = digits(value);
    size_t fraction = 0;
    if (p < s_.size() && s_[p] == '.') {
      ++p;
      double f = 0;
      fraction = digits(f);
      if (fraction > 307) throw Failed{};
      if (fraction) value += f / Pow10(static_cast<int>(fraction));
    }
    if (whole + fraction == 0) throw Failed{};
    if (p < s_.size() && Lower(s_[p]) == 'e') {
      ++p;
      const bool negative = p < s_.size() && s_[p] == '-';
      if (p < s_.size() && (s_[p] == '-' || s_[p] == '+')) ++p;
      int exponent = 0;
      size_t n = 0;
      for (; p < s_.size() && IsDigit(s_[p]); ++p, ++n) {
        exponent = exponent * 10 + (s_[p] - '0');
        if (exponent > 308) throw Failed{};
      }
      if (n == 0) throw Failed{};
      if (exponent) value = negative ? value / Pow10(exponent) : value * Pow10(exponent);
    }
    if (p < s_.size() && s_[p] == '.') throw Failed{};  // a second point
    pos_ = p;
    last_ = Last::Number;
    return value;
  }

  std::string_view s_;
  std::map<std::string, Value, NoCaseLess> vars_;  // the evaluation's own variables: assignments stay here
  size_t pos_ = 0;
  int depth_ = 0;
  int skip_ = 0;
  int loops_ = 0;     // loops around the current position: break and continue need one
  long passes_ = 0;   // loop passes of the whole evaluation
  Exit exit_ = Exit::None;
  std::map<std::string, size_t, NoCaseLess> declaredAt_;  // position + 1 of each declaration
  Last last_ = Last::Other;
};

}  // namespace

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::optional<double> Evaluate(std::string_view text, const Variables& variables) {
  if (text.size() > 4096) return std::nullopt;  // bounds the recursion depth too
  try {
    double v = Parser(text, variables).Run();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
  } catch (const Failed&) {
    return std::nullopt;
  }
}

int64_t TruncateToInt64(double value) {
  if (!(value == value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}

}  // namespace regbridge
