#include "expression.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace regbridge {
namespace {

bool Truth(double v) { return v != 0.0; }

// Built-in functions: name, arity (-1: one or more), implementation.
struct Function {
  std::string_view name;
  int arity;
  double (*apply)(const std::vector<double>& a);
};

const Function kFunctions[] = {
    {"abs", 1, [](const auto& a) { return std::fabs(a[0]); }},
    {"ceil", 1, [](const auto& a) { return std::ceil(a[0]); }},
    {"floor", 1, [](const auto& a) { return std::floor(a[0]); }},
    {"round", 1, [](const auto& a) { return std::round(a[0]); }},
    {"trunc", 1, [](const auto& a) { return std::trunc(a[0]); }},
    {"frac", 1, [](const auto& a) { return a[0] - std::trunc(a[0]); }},
    {"sqrt", 1, [](const auto& a) { return std::sqrt(a[0]); }},
    {"exp", 1, [](const auto& a) { return std::exp(a[0]); }},
    {"log", 1, [](const auto& a) { return std::log(a[0]); }},
    {"log10", 1, [](const auto& a) { return std::log10(a[0]); }},
    {"log2", 1, [](const auto& a) { return std::log2(a[0]); }},
    {"sgn", 1, [](const auto& a) { return double((a[0] > 0) - (a[0] < 0)); }},
    {"sin", 1, [](const auto& a) { return std::sin(a[0]); }},
    {"cos", 1, [](const auto& a) { return std::cos(a[0]); }},
    {"tan", 1, [](const auto& a) { return std::tan(a[0]); }},
    {"asin", 1, [](const auto& a) { return std::asin(a[0]); }},
    {"acos", 1, [](const auto& a) { return std::acos(a[0]); }},
    {"atan", 1, [](const auto& a) { return std::atan(a[0]); }},
    {"not", 1, [](const auto& a) { return double(!Truth(a[0])); }},
    {"pow", 2, [](const auto& a) { return std::pow(a[0], a[1]); }},
    {"atan2", 2, [](const auto& a) { return std::atan2(a[0], a[1]); }},
    {"hypot", 2, [](const auto& a) { return std::hypot(a[0], a[1]); }},
    {"root", 2, [](const auto& a) { return std::pow(a[0], 1.0 / a[1]); }},
    {"logn", 2, [](const auto& a) { return std::log(a[0]) / std::log(a[1]); }},
    {"roundn", 2, [](const auto& a) {
       double f = std::pow(10.0, std::trunc(a[1]));
       return std::round(a[0] * f) / f;
     }},
    {"equal", 2, [](const auto& a) { return double(a[0] == a[1]); }},
    {"nequal", 2, [](const auto& a) { return double(a[0] != a[1]); }},
    {"clamp", 3, [](const auto& a) { return a[1] < a[0] ? a[0] : (a[1] > a[2] ? a[2] : a[1]); }},
    {"inrange", 3, [](const auto& a) { return double(a[0] <= a[1] && a[1] <= a[2]); }},
    {"if", 3, [](const auto& a) { return Truth(a[0]) ? a[1] : a[2]; }},
    {"min", -1, [](const auto& a) { double m = a[0]; for (double v : a) m = v < m ? v : m; return m; }},
    {"max", -1, [](const auto& a) { double m = a[0]; for (double v : a) m = v > m ? v : m; return m; }},
    {"sum", -1, [](const auto& a) { return std::accumulate(a.begin(), a.end(), 0.0); }},
    {"avg", -1, [](const auto& a) { return std::accumulate(a.begin(), a.end(), 0.0) / a.size(); }},
    {"mul", -1, [](const auto& a) {
       double m = 1;
       for (double v : a) m *= v;
       return m;
     }},
};

struct Failed {};

// Recursive descent, lowest precedence first: ?:, or-family, and-family,
// comparisons, + -, * / %, unary, ^ (right-associative).
class Parser {
 public:
  Parser(std::string_view text, const Variables& vars) : s_(text), vars_(vars) {}

  double Run() {
    double v = Ternary();
    Skip();
    if (pos_ != s_.size()) throw Failed{};
    return v;
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool Eat(std::string_view token) {
    Skip();
    if (s_.substr(pos_, token.size()) != token) return false;
    pos_ += token.size();
    return true;
  }
  // A word operator must not be the start of a longer name.
  bool EatWord(std::string_view word) {
    Skip();
    if (s_.substr(pos_, word.size()) != word) return false;
    size_t end = pos_ + word.size();
    if (end < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[end])) || s_[end] == '_'))
      return false;
    pos_ = end;
    return true;
  }

  struct Depth {
    explicit Depth(int& d) : d_(d) {
      if (++d_ > 200) throw Failed{};
    }
    ~Depth() { --d_; }
    int& d_;
  };

  double Ternary() {
    Depth guard(depth_);
    double c = Or();
    if (!Eat("?")) return c;
    double a = Ternary();
    if (!Eat(":")) throw Failed{};
    double b = Ternary();
    return Truth(c) ? a : b;
  }
  // The right operand is always parsed: logical operators here do not skip text.
  double Or() {
    double v = And();
    for (;;) {
      enum { kOr, kNor, kXor, kXnor } op;
      if (Eat("||") || EatWord("or") || Eat("|")) op = kOr;
      else if (EatWord("nor")) op = kNor;
      else if (EatWord("xor")) op = kXor;
      else if (EatWord("xnor")) op = kXnor;
      else return v;
      bool a = Truth(v), b = Truth(And());
      v = op == kOr ? (a || b) : op == kNor ? !(a || b) : op == kXor ? a != b : a == b;
    }
  }
  double And() {
    double v = Compare();
    for (;;) {
      bool nand;
      if (Eat("&&") || EatWord("and") || Eat("&")) nand = false;
      else if (EatWord("nand")) nand = true;
      else return v;
      bool a = Truth(v), b = Truth(Compare());
      v = nand ? !(a && b) : (a && b);
    }
  }
  bool Peek(char c) {
    Skip();
    return pos_ < s_.size() && s_[pos_] == c;
  }
  double Compare() {
    double v = Additive();
    for (;;) {
      if (Eat("==") || Eat("=")) v = v == Additive();
      else if (Eat("<>") || Eat("!=")) v = v != Additive();
      else if (Eat("<=")) v = v <= Additive();
      else if (Eat(">=")) v = v >= Additive();
      else if (Eat("<")) v = v < Additive();
      else if (Eat(">")) v = v > Additive();
      else return v;
    }
  }
  double Additive() {
    double v = Multiplicative();
    for (;;) {
      if (Eat("+")) v += Multiplicative();
      else if (Eat("-")) v -= Multiplicative();
      else return v;
    }
  }
  double Multiplicative() {
    double v = Unary();
    for (;;) {
      if (Eat("*")) v *= Unary();
      else if (Eat("/")) v /= Unary();
      else if (Eat("%")) v = std::fmod(v, Unary());
      else return v;
    }
  }
  double Unary() {
    Depth guard(depth_);
    if (Eat("-")) return -Unary();
    if (Eat("+")) return Unary();
    return Power();
  }
  double Power() {
    double base = Primary();
    if (Eat("^")) return std::pow(base, Unary());
    return base;
  }
  double Primary() {
    Skip();
    if (pos_ >= s_.size()) throw Failed{};
    char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      double v = Ternary();
      if (!Eat(")")) throw Failed{};
      return v;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = pos_;
      while (pos_ < s_.size() &&
             (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
        ++pos_;
      std::string_view name = s_.substr(start, pos_ - start);
      if (Peek('(')) return Call(name);
      if (name == "true") return 1;
      if (name == "false") return 0;
      auto it = vars_.find(name);
      if (it == vars_.end()) throw Failed{};
      return it->second;
    }
    throw Failed{};
  }
  double Number() {
    std::string digits;
    size_t p = pos_;
    auto digit_run = [&] {
      while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) digits += s_[p++];
    };
    digit_run();
    if (p < s_.size() && s_[p] == '.') {
      digits += s_[p++];
      digit_run();
    }
    if (digits == ".") throw Failed{};
    if (p < s_.size() && (s_[p] == 'e' || s_[p] == 'E')) {
      size_t q = p + 1;
      if (q < s_.size() && (s_[q] == '+' || s_[q] == '-')) ++q;
      if (q < s_.size() && std::isdigit(static_cast<unsigned char>(s_[q]))) {
        digits += s_.substr(p, q - p);
        p = q;
        digit_run();
      }
    }
    pos_ = p;
    return std::strtod(digits.c_str(), nullptr);
  }
  double Call(std::string_view name) {
    const Function* f = nullptr;
    for (const auto& candidate : kFunctions)
      if (candidate.name == name) f = &candidate;
    if (!f) throw Failed{};
    Eat("(");
    std::vector<double> args;
    if (!Peek(')')) {
      do args.push_back(Ternary());
      while (Eat(","));
    }
    if (!Eat(")")) throw Failed{};
    if (f->arity >= 0 ? int(args.size()) != f->arity : args.empty()) throw Failed{};
    return f->apply(args);
  }

  std::string_view s_;
  const Variables& vars_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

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
