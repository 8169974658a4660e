// Transfer curves of the curve editor: one output per input value, as the
// identity, a gamma curve, or laid through 2 to 10 control points (a line for
// two, a natural cubic spline for more). Window-free.
#pragma once

#include <QPoint>
#include <vector>

inline constexpr int kMaxControlPoints = 10;

// Entry i becomes (i, i) for every entry of the curve.
void identityCurve(std::vector<QPoint>& curve);
// Output of entry i: integer part of n (i / n)^gamma, limited to 0 .. top
// (n - 1 when top is negative).
void applyGammaCurve(std::vector<QPoint>& curve, double gamma, int top = -1);
// Lays the curve through `controls` (x strictly increasing); outputs are
// limited to yMin .. yMax - 1. Points before the first and from the last
// control point take their outputs. False (curve unchanged) for fewer than
// two or more than ten points, or x values that do not increase.
bool interpolateCurve(std::vector<QPoint>& curve, const std::vector<QPoint>& controls, int yMin, int yMax);
