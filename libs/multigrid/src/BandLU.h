// LU factors with partial pivoting of a banded matrix: the coarsest grid's direct solve. Kept in
// the column-wise band layout of the classic band solvers, with room for the fill that row
// exchanges bring.
#ifndef MULTIGRID_BAND_LU_H
#define MULTIGRID_BAND_LU_H

#include <vector>

namespace multigrid {

class BandLU {
 public:
  // An n x n matrix with Lower sub- and Upper super-diagonals, all zero; Set fills it before
  // Factor.
  void Reset(int n, int Lower, int Upper);
  void Set(int Row, int Col, double Value) { At(Row, Col) = Value; }
  // False when a pivot column is zero (the matrix is singular).
  bool Factor();
  // Overwrites b (n values) with the solution.
  void Solve(double* b) const;
  int Size() const { return n_; }

 private:
  double& At(int i, int j) {
    return Band_[static_cast<std::size_t>(j) * Lead_ + (Upper2_ + i - j)];
  }
  double At(int i, int j) const {
    return Band_[static_cast<std::size_t>(j) * Lead_ + (Upper2_ + i - j)];
  }
  int n_ = 0, Lower_ = 0, Upper_ = 0;
  int Upper2_ = 0;  // upper bandwidth after the fill of row exchanges: Lower + Upper
  int Lead_ = 0;    // stored entries per column
  std::vector<double> Band_;
  std::vector<int> Pivots_;
};

}  // namespace multigrid

#endif  // MULTIGRID_BAND_LU_H
