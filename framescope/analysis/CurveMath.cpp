/*
 * Fills curves in place, entry i becoming the point (i, output), without changing their length.
 * The identity and gamma functions need only the size of the curve. The interpolation checks its
 * control points, writes the flat ends and then fills the stretch between them, as a line for two
 * points or a spline for more. For the spline it first solves for one slope per control point and
 * then evaluates a cubic in each gap.
 */
#include "CurveMath.h"

#include <algorithm>
#include <cmath>

void identityCurve(std::vector<QPoint>& curve) {
  for (size_t i = 0; i < curve.size(); ++i) curve[i] = QPoint(static_cast<int>(i), static_cast<int>(i));
}

void applyGammaCurve(std::vector<QPoint>& curve, double gamma, int top) {
  const int n = static_cast<int>(curve.size());
  // The formula can reach n itself, as with gamma 0, so the default limit is the last index. With
  // n = 256 and gamma 0.5, entry 64 gives sqrt(0.25) * 256 = 128.
  const double limit = top < 0 ? n - 1 : top;
  for (int i = 0; i < n; ++i) {
    // Bounded before the conversion: a negative gamma gives inf at 0, a NaN one NaN.
    const double v = std::pow(static_cast<double>(i) / n, gamma) * n;
    curve[i] = QPoint(i, v >= 0 ? static_cast<int>(std::min(v, limit)) : 0);
  }
}

bool interpolateCurve(std::vector<QPoint>& curve, const std::vector<QPoint>& controls, int yMin, int yMax) {
  const int n = static_cast<int>(controls.size());
  // Both checks come before the first write. This one also bounds the fixed arrays below, and
  // increasing x keeps every h above zero for the divisions.
  if (n < 2 || n > kMaxControlPoints) return false;
  for (int k = 0; k + 1 < n; ++k)
    if (controls[k + 1].x() <= controls[k].x()) return false;
  const int m = static_cast<int>(curve.size());
  const int x0 = controls.front().x(), xn = controls.back().x();
  for (int x = 0; x < m; ++x) {
    if (x < x0) curve[x] = QPoint(x, controls.front().y());
    if (x >= xn) curve[x] = QPoint(x, controls.back().y());
  }
  if (n == 2) {
    // The line reaches the last output one entry before the last point.
    const int gap = xn - x0 - 1;
    // For (0, 0) and (255, 255) the gap is 254, so entry 254 already gives 255. Points may lie
    // outside the curve, hence the bounds.
    for (int x = std::max(x0, 0); x < std::min(xn, m); ++x) {
      const int y = gap > 0 ? static_cast<int>(static_cast<double>(x - x0) * (controls[1].y() - controls[0].y()) / gap +
                                               controls[0].y())
                            : controls[0].y();
      curve[x] = QPoint(x, y);
    }
    return true;
  }
  // Natural cubic spline in slope form: a tridiagonal system for the slopes.
  double X[kMaxControlPoints] = {}, Y[kMaxControlPoints] = {}, h[kMaxControlPoints] = {}, c[kMaxControlPoints] = {},
         r[kMaxControlPoints] = {}, slope[kMaxControlPoints] = {};
  for (int k = 0; k < n; ++k) X[k] = controls[k].x(), Y[k] = controls[k].y();
  for (int k = 0; k + 1 < n; ++k) h[k] = X[k + 1] - X[k];
  // Rows: lower * m[k-1] + 2 m[k] + upper * m[k+1] = rhs, eliminated forwards.
  double upper = 1, rhs = 3 * (Y[1] - Y[0]) / h[0];
  c[0] = upper / 2;
  r[0] = rhs / 2;
  for (int k = 1; k < n; ++k) {
    double lower;
    if (k < n - 1) {
      const double a = h[k - 1] / (h[k - 1] + h[k]);
      lower = 1 - a;
      upper = a;
      rhs = 3 * ((1 - a) * (Y[k] - Y[k - 1]) / h[k - 1] + a * (Y[k + 1] - Y[k]) / h[k]);
    } else {
      lower = 1;
      upper = 0;
      rhs = 3 * (Y[n - 1] - Y[n - 2]) / h[n - 2];
    }
    // Stays above 1, since lower is at most 1 and c below 1, so no division by zero can occur.
    const double pivot = 2 - lower * c[k - 1];
    c[k] = upper / pivot;
    r[k] = (rhs - lower * r[k - 1]) / pivot;
  }
  slope[n - 1] = r[n - 1];
  // Back substitution: each slope needs the one after it.
  for (int k = n - 2; k >= 0; --k) slope[k] = r[k] - c[k] * slope[k + 1];
  int k = 0;
  for (int x = std::max(x0, 0); x < std::min(xn, m); ++x) {
    while (k < n - 2 && x > X[k + 1]) ++k;
    const double u = (X[k + 1] - x) / h[k], v = (x - X[k]) / h[k];
    const double value = Y[k] * (3 * u * u - 2 * u * u * u) + Y[k + 1] * (3 * v * v - 2 * v * v * v) +
                         h[k] * slope[k] * (u * u - u * u * u) - h[k] * slope[k + 1] * (v * v - v * v * v);
    // A spline can swing past its control points. The clamp needs yMin below yMax.
    curve[x] = QPoint(x, std::clamp(static_cast<int>(value), yMin, yMax - 1));
  }
  return true;
}
