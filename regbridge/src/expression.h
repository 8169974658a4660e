// Evaluator of description-file formulas: arithmetic over doubles with the
// operators and built-in functions the formulas use. Variables are bound as
// values by name; the formula text is never rewritten.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace regbridge {

using Variables = std::map<std::string, double, std::less<>>;

// The formula's value; nullopt when the text does not compile (syntax, an
// unknown name or function, wrong argument count) or the result is not finite.
std::optional<double> Evaluate(std::string_view text, const Variables& variables = {});

// A formula value truncated to an integer, saturating at the int64 range.
int64_t TruncateToInt64(double value);

}  // namespace regbridge
