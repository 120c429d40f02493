// The clamped bilinear sampler, impulse noise and the gradient-norm map (the equalizer's variant
// only).
#include "GridelSampling.h"

#include <cmath>
#include <cstdlib>

#include "Gridel.h"

// Comparisons use the quiet forms (std::isless, ...): same answers as the operators, but a NaN
// does not raise the invalid-operation trap that the programs switch on.

namespace {

// x limited to [min_value, max_value].
unsigned clamp(unsigned min_value, unsigned max_value, unsigned x) {
  const unsigned Upper = x < max_value ? x : max_value;
  return min_value > Upper ? min_value : Upper;
}

// The coordinate limited to [0, Last]. Inside the grid it is unchanged; outside, the sample is
// exactly the edge value (the weights along that axis would sum to 1 anyway, but far from the
// grid they cancel badly, and beyond 32 bits the truncation would not be defined). NaN stays.
double Limited(double v, unsigned Last) {
  if (std::isless(v, 0.0)) return 0.0;
  if (std::isgreater(v, static_cast<double>(Last))) return Last;
  return v;
}

// Truncation toward zero of a limited coordinate; NaN becomes the largest index, which the clamp
// then brings back to the last row or column.
unsigned Truncated(double v) {
  if (std::isgreaterequal(v, 0.0)) return static_cast<unsigned>(v);
  return 0xFFFFFFFFu;
}

}  // namespace

double bilinear_interpolation(const Gridel& array, double x, double y) {
  if (array.x_size() <= 0 || array.y_size() <= 0) return 0.0;
  const unsigned XLast = static_cast<unsigned>(array.x_size() - 1);
  const unsigned YLast = static_cast<unsigned>(array.y_size() - 1);
  x = Limited(x, XLast);
  y = Limited(y, YLast);
  const unsigned x_index = clamp(0, XLast, Truncated(x));
  const unsigned xx_index = clamp(0, XLast, x_index + 1);
  const unsigned y_index = clamp(0, YLast, Truncated(y));
  const unsigned yy_index = clamp(0, YLast, y_index + 1);
  const double x_alpha = x - x_index;
  const double y_alpha = y - y_index;
  const int xi = static_cast<int>(x_index);
  const int xxi = static_cast<int>(xx_index);
  const int yi = static_cast<int>(y_index);
  const int yyi = static_cast<int>(yy_index);
  return (1 - x_alpha) * (1 - y_alpha) * array(yi, xi) + x_alpha * (1 - y_alpha) * array(yi, xxi) +
         (1 - x_alpha) * y_alpha * array(yyi, xi) + x_alpha * y_alpha * array(yyi, xxi);
}

void Gridel::AddNoise(double minVal, double maxVal, double Prob) {
  const int NR = NRows();
  const int NC = NCols();
  for (int r = 0; r < NR; ++r)
    for (int c = 0; c < NC; ++c) {
      // One draw per element, and a second one for each element that is changed.
      const double Pr = std::rand() / 2147483647.0;
      if (std::isgreater(Prob, Pr)) {
        const double val = ((maxVal - minVal) * std::rand()) / 2147483647.0 + minVal;
        _V[r][c] += val;
      }
    }
}

void Gridel::NormalizedGrad(Gridel& GradNorm) const {
  const int NR = NRows();
  const int NC = NCols();
  // Only the part of the interior that GradNorm covers is written.
  const int RowEnd = GradNorm.NRows() < NR - 2 ? GradNorm.NRows() : NR - 2;
  const int ColEnd = GradNorm.NCols() < NC - 2 ? GradNorm.NCols() : NC - 2;
  const Gridel& M = *this;
  for (int r = 2; r < RowEnd; ++r)
    for (int c = 2; c < ColEnd; ++c) {
      const double dx = M(r, c + 1) - M(r, c - 1);
      const double dy = M(r + 1, c) - M(r - 1, c);
      double n = std::sqrt(dx * dx + dy * dy);
      if (std::isless(n, 1e-10)) n = 1.0;
      GradNorm(r, c) = n;
    }
}
