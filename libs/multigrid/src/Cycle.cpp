// One V-cycle: smoothing, the residual restricted to the next grid, the coarse correction
// interpolated back, smoothing in the reverse colour order; the coarsest grid solved directly.
#include <vector>

#include "Hierarchy.h"
#include "Kernels.h"

namespace multigrid {

namespace {

// b_coarse = P^T r: each coarse point gathers from the fine points around its own, row by row.
void Restrict(const Grid& F, const double* r, Grid& C, int Threads) {
  // Each coarse row writes only its own entries of C.b, so threads never add into the same sum and
  // the order of additions does not depend on their number.
  ForPieces(Threads, C.Rows, static_cast<long>(F.Size()), [&](long Il) {
    const int I = static_cast<int>(Il);
    for (int J = 0; J < C.Cols; ++J) {
      double s = 0.0;
      for (int fr = 2 * I - 1; fr <= 2 * I + 1; ++fr) {
        if (fr < 0 || fr >= F.Rows) continue;
        for (int fc = 2 * J - 1; fc <= 2 * J + 1; ++fc) {
          if (fc < 0 || fc >= F.Cols) continue;
          const std::size_t f = static_cast<std::size_t>(fr) * F.Cols + fc;
          // Tells which of the fine point's four coarse neighbours (I, J) is, numbered as in
          // Prolong. For I = 3, J = 2 and the fine point (5, 4), it is 2 * (3 - 2) + (2 - 2) = 2,
          // the neighbour one row down.
          const int q = 2 * (I - (fr >> 1)) + (J - (fc >> 1));
          s += static_cast<double>(F.Restr[4 * f + q]) * r[f];
        }
      }
      C.b[static_cast<std::size_t>(I) * C.Cols + J] = s;
    }
  });
}

// x_fine += P x_coarse.
void Prolong(const Grid& C, Grid& F, double* x, int Threads) {
  ForPieces(Threads, F.Rows, static_cast<long>(F.Size()), [&](long rl) {
    const int r = static_cast<int>(rl);
    const std::size_t Base = static_cast<std::size_t>(r >> 1) * C.Cols;
    for (int c = 0; c < F.Cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * F.Cols + c;
      const float* w = &F.Interp[4 * i];
      const std::size_t K = Base + (c >> 1);
      double s = static_cast<double>(w[0]) * C.x[K];
      // Skipping a zero weight also skips the read, which matters at the last row or column, where
      // the next coarse point may lie outside the grid.
      if (w[1] != 0.0f) s += static_cast<double>(w[1]) * C.x[K + 1];
      if (w[2] != 0.0f) s += static_cast<double>(w[2]) * C.x[K + C.Cols];
      if (w[3] != 0.0f) s += static_cast<double>(w[3]) * C.x[K + C.Cols + 1];
      x[i] += s;
    }
  });
}

}  // namespace

void Hierarchy::Cycle(const double* b, double* x, double* Work, int PreSweeps, int PostSweeps,
                      int Threads) {
  CycleOn(0, b, x, Work, PreSweeps, PostSweeps, Threads);
}

// Overwrites x, whatever it held, with an approximate solution for b; r is scratch for the
// residual. The levels below use the vectors stored in their own grids, so two cycles must not run
// on one hierarchy at the same time.
void Hierarchy::CycleOn(std::size_t Level, const double* b, double* x, double* r, int PreSweeps,
                        int PostSweeps, int Threads) {
  Grid& G = Grids_[Level];
  const std::size_t n = G.Size();
  if (Level + 1 == Grids_.size()) {
    std::vector<double> Solution(n);
    // The unknowns must be numbered as they were for the factors. Column by column suits a wide
    // grid: with 3 rows and 20 columns, a neighbour is at most 4 places away instead of 21, and
    // pixel (1, 4) becomes 4 * 3 + 1 = 13.
    for (int r = 0; r < G.Rows; ++r)
      for (int c = 0; c < G.Cols; ++c)
        Solution[CoarsestTransposed_ ? c * G.Rows + r : r * G.Cols + c] =
            b[static_cast<std::size_t>(r) * G.Cols + c];
    Coarsest_.Solve(Solution.data());
    for (int r = 0; r < G.Rows; ++r)
      for (int c = 0; c < G.Cols; ++c)
        x[static_cast<std::size_t>(r) * G.Cols + c] =
            Solution[CoarsestTransposed_ ? c * G.Rows + r : r * G.Cols + c];
    return;
  }
  ForElements(Threads, n, [&](std::size_t Begin, std::size_t End) {
    for (std::size_t i = Begin; i < End; ++i) x[i] = 0.0;
  });
  Grid& C = Grids_[Level + 1];
  // Generic so that the same steps run on either kind of row. Restrict fills C.b before the
  // recursion, which leaves the correction in C.x for Prolong to add.
  const auto Steps = [&](const auto& Op) {
    Smooth(Op, G.Rows, G.Cols, b, x, PreSweeps, true, Threads);
    Residual(Op, G.Rows, G.Cols, b, x, r, Threads);
    Restrict(G, r, C, Threads);
    CycleOn(Level + 1, C.b.data(), C.x.data(), C.r.data(), PreSweeps, PostSweeps, Threads);
    Prolong(C, G, x, Threads);
    Smooth(Op, G.Rows, G.Cols, b, x, PostSweeps, false, Threads);
  };
  if (Level == 0)
    Steps(FineRows{&Fine_});
  else
    Steps(CoarseRows{G.Coefs.data(), G.Fixed.data()});
}

}  // namespace multigrid
