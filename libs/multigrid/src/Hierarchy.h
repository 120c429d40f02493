// The grids of the multigrid cycle. Grid 0 is the caller's system; every coarser grid keeps every
// second row and column of the one above (coarse point (I, J) sits on fine point (2I, 2J)), its
// operator the Galerkin product R A P. P interpolates by the operator itself (the
// black-box rule): a fine point between two coarse points takes the weights of its row collapsed
// onto the line through them, a point between four coarse points the weights its whole row gives
// once its edge neighbours are interpolated; the restriction is built the same way from the
// transposed operator (the black-box rule for non-symmetric systems). Coefficients that jump
// across an edge of the picture thereby carry over to the coarse grids. Coarse operators and
// weights are held in single precision, all sums in double.
#ifndef MULTIGRID_HIERARCHY_H
#define MULTIGRID_HIERARCHY_H

#include <cstddef>
#include <vector>

#include "BandLU.h"
#include "multigrid/GridStencil.h"

namespace multigrid {

// Grid 0's rows as the kernels read them.
struct FineRows {
  const GridStencil* A;
  bool Identity(std::size_t i) const { return A->IsIdentity(i); }
  double Coef(std::size_t i, int k) const { return A->Coefs[i * StencilPoints + k]; }
};

// The rows of the transpose of Op, an operator on a Rows x Cols grid: row i holds column i.
template <typename Op>
struct TransposedRows {
  const Op& A;
  int Rows, Cols;
  bool Identity(std::size_t i) const { return A.Identity(i); }
  double Coef(std::size_t i, int k) const {
    if (k == Centre) return A.Identity(i) ? 1.0 : A.Coef(i, Centre);
    const int r = static_cast<int>(i / Cols) + k / 3 - 1;
    const int c = static_cast<int>(i % Cols) + k % 3 - 1;
    if (r < 0 || r >= Rows || c < 0 || c >= Cols) return 0.0;
    const std::size_t j = static_cast<std::size_t>(r) * Cols + c;
    return A.Identity(j) ? 0.0 : A.Coef(j, StencilPoints - 1 - k);
  }
};

// A coarse grid's rows.
struct CoarseRows {
  const float* Coefs;
  const unsigned char* Fixed;
  bool Identity(std::size_t i) const { return Fixed[i] != 0; }
  double Coef(std::size_t i, int k) const { return Coefs[i * StencilPoints + k]; }
};

struct Grid {
  int Rows = 0, Cols = 0;
  std::vector<float> Coefs;  // nine a point on coarse grids; empty on grid 0
  // Coarse points on a fixed (identity) point of the grid above: fixed themselves, since the
  // error of a fixed point is zero. Empty on grid 0.
  std::vector<unsigned char> Fixed;
  // Interpolation from the next coarser grid: four weights a point of this grid, towards the
  // coarse points (r / 2, c / 2), (r / 2, c / 2 + 1), (r / 2 + 1, c / 2), (r / 2 + 1, c / 2 + 1).
  // Empty on the coarsest grid.
  std::vector<float> Interp;
  // Restriction to the next coarser grid, in the same layout: coarse point K takes the weight
  // of this grid's point towards K times its residual.
  std::vector<float> Restr;
  std::vector<double> x, b, r;  // the cycle's vectors on coarse grids
  std::size_t Size() const { return static_cast<std::size_t>(Rows) * Cols; }
};

class Hierarchy {
 public:
  // Builds the grids of A, coarsening while a grid has more than CoarsestSize points and at
  // least three rows and columns, and factors the coarsest. False when the coarsest operator is
  // singular or a row's centre coefficient is not positive.
  bool Build(const GridStencil& A, int CoarsestSize, int Threads);

  // x = an approximation of A^-1 b by one V-cycle from x = 0 (b, x and Work, whose values it
  // overwrites: grid 0's size).
  void Cycle(const double* b, double* x, double* Work, int PreSweeps, int PostSweeps, int Threads);

  int Levels() const { return static_cast<int>(Grids_.size()); }

 private:
  void CycleOn(std::size_t Level, const double* b, double* x, double* r, int PreSweeps,
               int PostSweeps, int Threads);
  GridStencil Fine_;
  std::vector<Grid> Grids_;
  BandLU Coarsest_;
  bool CoarsestTransposed_ = false;  // coarsest unknowns numbered column by column
};

}  // namespace multigrid

#endif  // MULTIGRID_HIERARCHY_H
