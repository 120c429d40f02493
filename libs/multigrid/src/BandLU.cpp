/*
 * Factors a banded matrix in place by columns, then solves with the factors. The order is Reset,
 * Set, Factor, then Solve as often as needed. Multipliers stay below the diagonal where they
 * arose, with the row exchanges in Pivots_.
 */
#include "BandLU.h"

#include <cmath>
#include <utility>

namespace multigrid {

void BandLU::Reset(int n, int Lower, int Upper) {
  n_ = n;
  Lower_ = Lower;
  Upper_ = Upper;
  Upper2_ = Lower + Upper;
  // With Lower 2 and Upper 1, a column has 6 slots: 3 above the diagonal, the diagonal, 2 below.
  Lead_ = Upper2_ + Lower + 1;
  Band_.assign(static_cast<std::size_t>(n) * Lead_, 0.0);
  Pivots_.assign(static_cast<std::size_t>(n), 0);
}

bool BandLU::Factor() {
  int Reach = 0;  // last column that rows exchanged so far reach into
  for (int j = 0; j < n_; ++j) {
    const int Below = Lower_ < n_ - 1 - j ? Lower_ : n_ - 1 - j;
    int p = j;
    for (int i = j + 1; i <= j + Below; ++i)
      if (std::fabs(At(i, j)) > std::fabs(At(p, j))) p = i;
    Pivots_[j] = p;
    if (At(p, j) == 0.0) return false;
    // This is p + Upper_, the end of the pivot row's original band.
    const int Last = j + Upper_ + (p - j);
    if (Last > Reach) Reach = Last < n_ - 1 ? Last : n_ - 1;
    if (p != j)
      for (int c = j; c <= Reach; ++c) std::swap(At(j, c), At(p, c));
    const double Inverse = 1.0 / At(j, j);
    for (int i = j + 1; i <= j + Below; ++i) At(i, j) *= Inverse;
    for (int c = j + 1; c <= Reach; ++c) {
      const double u = At(j, c);
      if (u == 0.0) continue;
      for (int i = j + 1; i <= j + Below; ++i) At(i, c) -= At(i, j) * u;
    }
  }
  return true;
}

void BandLU::Solve(double* b) const {
  for (int j = 0; j < n_; ++j) {
    const int p = Pivots_[j];
    // Exchanges are interleaved with elimination because Factor never moved earlier multipliers.
    if (p != j) std::swap(b[j], b[p]);
    const int Below = Lower_ < n_ - 1 - j ? Lower_ : n_ - 1 - j;
    for (int i = j + 1; i <= j + Below; ++i) b[i] -= At(i, j) * b[j];
  }
  for (int j = n_ - 1; j >= 0; --j) {
    b[j] /= At(j, j);
    const int First = j - Upper2_ > 0 ? j - Upper2_ : 0;
    for (int i = First; i < j; ++i) b[i] -= At(i, j) * b[j];
  }
}

}  // namespace multigrid
