// The smoothed soft-binned histogram of the grid (the decomposer's variant only).
#include <cmath>
#include <cstddef>
#include <vector>

#include "Gridel.h"

// Comparisons use the quiet forms (std::isless, ...): same answers as the operators, but a NaN
// does not raise the invalid-operation trap that the programs switch on.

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
