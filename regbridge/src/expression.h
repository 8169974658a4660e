// Evaluator of description-file formulas: the expression language of the
// formula library the description files are written for (operators, word
// operators, built-in functions and constants, implicit multiplication,
// assignments, statements), over doubles, with the texts and vectors a
// formula may define for itself. Names are case-insensitive. Variables are
// bound as values by name; the formula text is never rewritten.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace regbridge {

// Orders names without regard to letter case, as the formulas treat them.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using Variables = std::map<std::string, double, NoCaseLess>;

// The formula's value; nullopt when the text does not compile (syntax, an
// unknown name or function, wrong argument count) or the result is not finite.
// Assignments change only the evaluation's own copy of the variables.
std::optional<double> Evaluate(std::string_view text, const Variables& variables = {});

// A formula value truncated to an integer, saturating at the int64 range.
int64_t TruncateToInt64(double value);

}  // namespace regbridge
