// Grid sampling and statistics: the smoothed soft-binned histogram (decomposer's variant), and
// the clamped bilinear sampler, impulse noise and the gradient-norm map (equalizer's variant).
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "Gridel.h"
#include "GridelSampling.h"

// Comparisons use the quiet forms (std::isless, ...): same answers as the operators, but a NaN
// does not raise the invalid-operation trap that the programs switch on.

#ifndef GRIDEL_EQUALIZER_VARIANT

void Gridel::Histogram(std::vector<double>& Hist, std::vector<double>& CumHist, int nBins,
                       bool Normalize) const {
  if (nBins <= 0) return;
  const std::size_t NBins = static_cast<std::size_t>(nBins);
  if (Hist.size() < NBins || CumHist.size() < NBins) return;
  const int NR = NRows();
  const int NC = NCols();
  const int Last = nBins - 1;
  const double w = 1.0 / nBins;

  // Soft binning: each element adds exactly 1, split linearly between the two nearest bin
  // centres (all of it into an end bin in its outer half and outside [0, 1)).
  for (int r = 0; r < NR; ++r)
    for (int c = 0; c < NC; ++c) {
      const double v = (*this)(r, c);
      // Limited to the bins before the conversion, so that no value (NaN included, which goes to
      // bin 0) overflows the int; for every other value this equals converting then limiting.
      const double kd = std::floor(v / w);
      int k;
      if (!std::isgreaterequal(kd, 0.0))
        k = 0;
      else if (std::isgreater(kd, static_cast<double>(Last)))
        k = Last;
      else
        k = static_cast<int>(kd);
      // 2k + 1 formed in double: exact, and free of int overflow for huge bin counts.
      const double o = v - (2.0 * k + 1.0) * w * 0.5;
      const double h = o / w;
      int k2 = std::isgreater(o, 0.0) ? k + 1 : k - 1;
      if (k2 < 0) k2 = 0;
      if (k2 > Last) k2 = Last;
      Hist[k2] += std::fabs(h);
      Hist[k] += 1 - std::fabs(h);
    }

  // Gaussian smoothing over at most two bins each side; the window shrinks at the ends and is
  // renormalised by its own weight sum there, so the total is not preserved exactly.
  const std::vector<double> Tmp(Hist.begin(), Hist.begin() + nBins);
  for (int i = 0; i < nBins; ++i) {
    double Sum = 0.0;
    double Weights = 0.0;
    for (int j = i - 2; j <= i + 2; ++j) {
      if (j < 0 || j > Last) continue;
      const double t = (j - i) / 5.0;
      const double g = std::exp(-(t * t));
      Sum += g * Tmp[j];
      Weights += g;
    }
    Hist[i] = Sum / Weights;
  }

  // A grid without elements has nothing to normalise by; its bins stay as they are.
  const double Count = static_cast<double>(NR) * static_cast<double>(NC);
  const bool Divide = Normalize && Count > 0.0;
  double Running = 0.0;
  for (int i = 0; i < nBins; ++i) {
    if (Divide) Hist[i] /= Count;
    Running += Hist[i];
    CumHist[i] = Running;
  }
}

#else  // GRIDEL_EQUALIZER_VARIANT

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

#endif  // GRIDEL_EQUALIZER_VARIANT
