// The grid operations of the cycle and of the Krylov method, for grid 0's rows and a coarse
// grid's rows alike. Each runs over whole picture rows shared out in fixed pieces (Pieces.h);
// each point's sum runs over its neighbours in stencil order.
#ifndef MULTIGRID_KERNELS_H
#define MULTIGRID_KERNELS_H

#include <cstddef>

#include "Hierarchy.h"
#include "Pieces.h"

namespace multigrid {

// sum over the in-grid neighbours k != centre of row i: a_k x_k, in stencil order.
template <typename Op>
inline double NeighbourSum(const Op& A, int Rows, int Cols, int r, int c, const double* x) {
  const std::size_t i = static_cast<std::size_t>(r) * Cols + c;
  double s = 0.0;
  if (r > 0 && r < Rows - 1 && c > 0 && c < Cols - 1) {
    const double* Up = x + (i - Cols);
    const double* Mid = x + i;
    const double* Down = x + (i + Cols);
    s += A.Coef(i, 0) * Up[-1];
    s += A.Coef(i, 1) * Up[0];
    s += A.Coef(i, 2) * Up[1];
    s += A.Coef(i, 3) * Mid[-1];
    s += A.Coef(i, 5) * Mid[1];
    s += A.Coef(i, 6) * Down[-1];
    s += A.Coef(i, 7) * Down[0];
    s += A.Coef(i, 8) * Down[1];
    return s;
  }
  for (int dr = -1; dr <= 1; ++dr) {
    const int l = r + dr;
    if (l < 0 || l >= Rows) continue;
    for (int dc = -1; dc <= 1; ++dc) {
      const int m = c + dc;
      if ((dr == 0 && dc == 0) || m < 0 || m >= Cols) continue;
      s += A.Coef(i, StencilSlot(dr, dc)) * x[static_cast<std::size_t>(l) * Cols + m];
    }
  }
  return s;
}

// y = A x.
template <typename Op>
void Apply(const Op& A, int Rows, int Cols, const double* x, double* y, int Threads) {
  ForPieces(Threads, Rows, static_cast<long>(Rows) * Cols, [&](long r) {
    for (int c = 0; c < Cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * Cols + c;
      y[i] = A.Identity(i) ? x[i] : A.Coef(i, Centre) * x[i] + NeighbourSum(A, Rows, Cols, r, c, x);
    }
  });
}

// r = b - A x.
template <typename Op>
void Residual(const Op& A, int Rows, int Cols, const double* b, const double* x, double* r,
              int Threads) {
  ForPieces(Threads, Rows, static_cast<long>(Rows) * Cols, [&](long l) {
    for (int c = 0; c < Cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(l) * Cols + c;
      r[i] = A.Identity(i)
                 ? b[i] - x[i]
                 : b[i] - (A.Coef(i, Centre) * x[i] + NeighbourSum(A, Rows, Cols, l, c, x));
    }
  });
}

// One Gauss-Seidel sweep over the points of colour (row parity, column parity) = (Colour / 2,
// Colour % 2). Points of one colour are not neighbours, so each row of a colour is updated on
// its own.
template <typename Op>
void SmoothColour(const Op& A, int Rows, int Cols, const double* b, double* x, int Colour,
                  int Threads) {
  const int r0 = Colour / 2;
  const int c0 = Colour % 2;
  const long ColourRows = (Rows - r0 + 1) / 2;
  ForPieces(Threads, ColourRows, ColourRows * Cols / 2, [&](long p) {
    const int r = r0 + 2 * static_cast<int>(p);
    for (int c = c0; c < Cols; c += 2) {
      const std::size_t i = static_cast<std::size_t>(r) * Cols + c;
      x[i] =
          A.Identity(i) ? b[i] : (b[i] - NeighbourSum(A, Rows, Cols, r, c, x)) / A.Coef(i, Centre);
    }
  });
}

// Sweeps of all four colours, in the order 0, 1, 2, 3 (Forward) or 3, 2, 1, 0.
template <typename Op>
void Smooth(const Op& A, int Rows, int Cols, const double* b, double* x, int Sweeps, bool Forward,
            int Threads) {
  for (int s = 0; s < Sweeps; ++s)
    for (int k = 0; k < 4; ++k) SmoothColour(A, Rows, Cols, b, x, Forward ? k : 3 - k, Threads);
}

}  // namespace multigrid

#endif  // MULTIGRID_KERNELS_H
