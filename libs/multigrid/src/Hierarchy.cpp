// Building the grids: interpolation weights from each operator, the Galerkin coarse operators,
// and the coarsest grid's factors.
#include "Hierarchy.h"

#include <cmath>
#include <type_traits>

#include "Pieces.h"

namespace multigrid {

namespace {

// Weights of a point whose row gives a collapsed centre Centre and collapsed neighbours Before
// and After; zero when the collapsed centre does not dominate (then the point is left to the
// smoother).
inline void CollapsedWeights(double Before, double Mid, double After, float& WBefore,
                             float& WAfter) {
  if (!(Mid > 0.0) || !std::isfinite(Mid)) {
    WBefore = WAfter = 0.0f;
    return;
  }
  WBefore = static_cast<float>(-Before / Mid);
  WAfter = static_cast<float>(-After / Mid);
}

// Interpolation weights of every point of a grid with Rows x Cols points and rows A, towards the
// grid with (Rows + 1) / 2 x (Cols + 1) / 2 points. First the points on coarse rows or columns,
// then the points between four coarse points, whose weights use those of their edge neighbours.
template <typename Op>
void InterpolationWeights(const Op& A, int Rows, int Cols, std::vector<float>& W, int Threads) {
  W.assign(static_cast<std::size_t>(Rows) * Cols * 4, 0.0f);
  // Couplings of the wrong sign (positive off the centre) are not followed: they count as part
  // of the centre, which keeps every weight non-negative and a row's weights summing to at most 1.
  const auto Coef = [&](std::size_t i, int dr, int dc) {
    if (A.Identity(i)) return dr == 0 && dc == 0 ? 1.0 : 0.0;
    if (dr != 0 || dc != 0) {
      const double a = A.Coef(i, StencilSlot(dr, dc));
      return a < 0.0 ? a : 0.0;
    }
    double Centre = A.Coef(i, multigrid::Centre);
    for (int k = 0; k < StencilPoints; ++k) {
      const double a = A.Coef(i, k);
      if (k != multigrid::Centre && a > 0.0) Centre += a;
    }
    return Centre;
  };
  const long Work = static_cast<long>(Rows) * Cols;
  ForPieces(Threads, Rows, Work, [&](long rl) {
    const int r = static_cast<int>(rl);
    for (int c = 0; c < Cols; ++c) {
      if ((r & 1) && (c & 1)) continue;
      const std::size_t i = static_cast<std::size_t>(r) * Cols + c;
      float* w = &W[4 * i];
      if (A.Identity(i)) continue;
      if (!(r & 1) && !(c & 1)) {
        w[0] = 1.0f;
        continue;
      }
      if (!(r & 1)) {  // between (r, c - 1) and (r, c + 1): collapse the columns
        double West = 0, Mid = 0, East = 0;
        for (int dr = -1; dr <= 1; ++dr) {
          West += Coef(i, dr, -1);
          Mid += Coef(i, dr, 0);
          East += Coef(i, dr, 1);
        }
        CollapsedWeights(West, Mid, East, w[0], w[1]);
        if (c + 1 >= Cols) w[1] = 0.0f;
      } else {  // between (r - 1, c) and (r + 1, c): collapse the rows
        double North = 0, Mid = 0, South = 0;
        for (int dc = -1; dc <= 1; ++dc) {
          North += Coef(i, -1, dc);
          Mid += Coef(i, 0, dc);
          South += Coef(i, 1, dc);
        }
        CollapsedWeights(North, Mid, South, w[0], w[2]);
        if (r + 1 >= Rows) w[2] = 0.0f;
      }
    }
  });
  const long CentreRows = Rows / 2;
  ForPieces(Threads, CentreRows, Work / 2, [&](long p) {
    const int r = 2 * static_cast<int>(p) + 1;
    for (int c = 1; c < Cols; c += 2) {
      const std::size_t i = static_cast<std::size_t>(r) * Cols + c;
      if (A.Identity(i)) continue;
      const double Mid = Coef(i, 0, 0);
      if (!(Mid > 0.0)) continue;
      // Coarse corners q = 0 .. 3: (r - 1, c - 1), (r - 1, c + 1), (r + 1, c - 1), (r + 1, c + 1).
      double Sum[4];
      for (int q = 0; q < 4; ++q) {
        const int dr = q < 2 ? -1 : 1;
        const int dc = (q & 1) ? 1 : -1;
        const bool Inside = r + dr < Rows && c + dc < Cols;
        Sum[q] = Inside ? Coef(i, dr, dc) : 0.0;
      }
      // Edge neighbours and the corners they interpolate from.
      const std::size_t Up = i - Cols, Left = i - 1;
      Sum[0] += Coef(i, -1, 0) * W[4 * Up + 0] + Coef(i, 0, -1) * W[4 * Left + 0];
      Sum[1] += Coef(i, -1, 0) * W[4 * Up + 1];
      Sum[2] += Coef(i, 0, -1) * W[4 * Left + 2];
      if (c + 1 < Cols) {
        const std::size_t Right = i + 1;
        Sum[1] += Coef(i, 0, 1) * W[4 * Right + 0];
        Sum[3] += Coef(i, 0, 1) * W[4 * Right + 2];
      }
      if (r + 1 < Rows) {
        const std::size_t Down = i + Cols;
        Sum[2] += Coef(i, 1, 0) * W[4 * Down + 0];
        Sum[3] += Coef(i, 1, 0) * W[4 * Down + 1];
      }
      float* w = &W[4 * i];
      for (int q = 0; q < 4; ++q) w[q] = static_cast<float>(-Sum[q] / Mid);
      if (c + 1 >= Cols) w[1] = w[3] = 0.0f;
      if (r + 1 >= Rows) w[2] = w[3] = 0.0f;
    }
  });
  // Nothing is interpolated from a fixed coarse point: its correction is zero.
  ForPieces(Threads, Rows, Work, [&](long rl) {
    const int r = static_cast<int>(rl);
    for (int c = 0; c < Cols; ++c) {
      float* w = &W[4 * (static_cast<std::size_t>(r) * Cols + c)];
      for (int q = 0; q < 4; ++q) {
        const int Fr = 2 * ((r >> 1) + (q >> 1));
        const int Fc = 2 * ((c >> 1) + (q & 1));
        if (Fr < Rows && Fc < Cols && A.Identity(static_cast<std::size_t>(Fr) * Cols + Fc))
          w[q] = 0.0f;
      }
    }
  });
}

// The coarse operator R A P, row by coarse row (WR: the restriction's weights, W: P's). Each coarse
// point gathers over the fine points it restricts from, their neighbours, and the coarse points
// those interpolate from, always in this order, so each coefficient's sum has one order.
template <typename Op>
void GalerkinProduct(const Op& A, int Rows, int Cols, const std::vector<float>& WR,
                     const std::vector<float>& W, int CRows, int CCols, std::vector<float>& Coarse,
                     int Threads) {
  Coarse.assign(static_cast<std::size_t>(CRows) * CCols * StencilPoints, 0.0f);
  ForPieces(Threads, CRows, static_cast<long>(Rows) * Cols * 4, [&](long Il) {
    const int I = static_cast<int>(Il);
    for (int J = 0; J < CCols; ++J) {
      double Sum[StencilPoints] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      for (int fr = 2 * I - 1; fr <= 2 * I + 1; ++fr) {
        if (fr < 0 || fr >= Rows) continue;
        for (int fc = 2 * J - 1; fc <= 2 * J + 1; ++fc) {
          if (fc < 0 || fc >= Cols) continue;
          const std::size_t f = static_cast<std::size_t>(fr) * Cols + fc;
          const int q = 2 * (I - (fr >> 1)) + (J - (fc >> 1));
          const double Rf = WR[4 * f + q];
          if (Rf == 0.0) continue;
          const bool Identity = A.Identity(f);
          for (int dr = -1; dr <= 1; ++dr) {
            const int gr = fr + dr;
            if (gr < 0 || gr >= Rows) continue;
            for (int dc = -1; dc <= 1; ++dc) {
              const int gc = fc + dc;
              if (gc < 0 || gc >= Cols) continue;
              const double a =
                  Identity ? (dr == 0 && dc == 0 ? 1.0 : 0.0) : A.Coef(f, StencilSlot(dr, dc));
              if (a == 0.0) continue;
              const std::size_t g = static_cast<std::size_t>(gr) * Cols + gc;
              const double RA = Rf * a;
              for (int p = 0; p < 4; ++p) {
                const double Pg = W[4 * g + p];
                if (Pg == 0.0) continue;
                const int Kr = (gr >> 1) + (p >> 1);
                const int Kc = (gc >> 1) + (p & 1);
                Sum[StencilSlot(Kr - I, Kc - J)] += RA * Pg;
              }
            }
          }
        }
      }
      if (A.Identity(static_cast<std::size_t>(2 * I) * Cols + 2 * J)) {
        for (double& v : Sum) v = 0.0;
        Sum[Centre] = 1.0;
      }
      float* Out = &Coarse[(static_cast<std::size_t>(I) * CCols + J) * StencilPoints];
      for (int k = 0; k < StencilPoints; ++k) Out[k] = static_cast<float>(Sum[k]);
    }
  });
}

}  // namespace

bool Hierarchy::Build(const GridStencil& A, int CoarsestSize, int Threads) {
  Fine_ = A;
  Grids_.clear();
  Grid Top;
  Top.Rows = A.Rows;
  Top.Cols = A.Cols;
  Grids_.push_back(std::move(Top));

  // A free row must have a positive centre for the smoother to divide by.
  for (std::size_t i = 0; i < A.Size(); ++i)
    if (!A.IsIdentity(i) && !(A.Coefs[i * StencilPoints + Centre] > 0.0)) return false;

  while (true) {
    Grid& G = Grids_.back();
    const int Rows = G.Rows, Cols = G.Cols;
    if (G.Size() <= static_cast<std::size_t>(CoarsestSize) || Rows < 3 || Cols < 3) break;
    Grid C;
    C.Rows = (Rows + 1) / 2;
    C.Cols = (Cols + 1) / 2;
    // Interpolation follows the rows, restriction the columns (the rows of the transpose), each
    // fine residual weighted by its row's weight: for rows normalised by their sums this brings
    // back the nearly symmetric unnormalised rows, whose coarse operators keep dominant centres.
    const auto Coarsen = [&](const auto& Op) {
      using OpType = std::decay_t<decltype(Op)>;
      InterpolationWeights(Op, Rows, Cols, G.Interp, Threads);
      InterpolationWeights(TransposedRows<OpType>{Op, Rows, Cols}, Rows, Cols, G.Restr, Threads);
      if (Grids_.size() == 1 && Fine_.RowWeights)
        ForPieces(Threads, Rows, static_cast<long>(G.Size()), [&](long r) {
          for (std::size_t f = static_cast<std::size_t>(r) * Cols;
               f < (r + 1) * static_cast<std::size_t>(Cols); ++f)
            for (int q = 0; q < 4; ++q)
              G.Restr[4 * f + q] = static_cast<float>(G.Restr[4 * f + q] * Fine_.RowWeights[f]);
        });
      GalerkinProduct(Op, Rows, Cols, G.Restr, G.Interp, C.Rows, C.Cols, C.Coefs, Threads);
    };
    if (Grids_.size() == 1)
      Coarsen(FineRows{&Fine_});
    else
      Coarsen(CoarseRows{G.Coefs.data(), G.Fixed.data()});
    C.Fixed.assign(C.Size(), 0);
    for (int I = 0; I < C.Rows; ++I)
      for (int J = 0; J < C.Cols; ++J) {
        const std::size_t f = static_cast<std::size_t>(2 * I) * Cols + 2 * J;
        C.Fixed[static_cast<std::size_t>(I) * C.Cols + J] =
            Grids_.size() == 1 ? Fine_.IsIdentity(f) : G.Fixed[f];
      }
    // The Galerkin product of a non-symmetric operator can lose the dominance of a centre here
    // and there. Such a row gets the centre of a dominant one: the coarse grid only corrects,
    // the Krylov method makes up for the change.
    for (std::size_t i = 0; i < C.Size(); ++i) {
      float* a = &C.Coefs[i * StencilPoints];
      double Off = 0.0;
      for (int k = 0; k < StencilPoints; ++k)
        if (k != Centre) Off += std::fabs(a[k]);
      if (!(a[Centre] > 0.0f) || a[Centre] < 0.01 * Off)
        a[Centre] = static_cast<float>(Off > 0.0 ? Off : 1.0);
    }
    C.x.assign(C.Size(), 0.0);
    C.b.assign(C.Size(), 0.0);
    C.r.assign(C.Size(), 0.0);
    Grids_.push_back(std::move(C));
  }

  // The coarsest grid's unknowns are numbered along its shorter side, which sets the band.
  const Grid& G = Grids_.back();
  CoarsestTransposed_ = G.Cols > G.Rows;
  const int Short = CoarsestTransposed_ ? G.Rows : G.Cols;
  const int n = static_cast<int>(G.Size());
  Coarsest_.Reset(n, Short + 1, Short + 1);
  const auto Number = [&](int r, int c) {
    return CoarsestTransposed_ ? c * G.Rows + r : r * G.Cols + c;
  };
  for (int r = 0; r < G.Rows; ++r)
    for (int c = 0; c < G.Cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * G.Cols + c;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int l = r + dr, m = c + dc;
          if (l < 0 || l >= G.Rows || m < 0 || m >= G.Cols) continue;
          double a;
          if (Grids_.size() == 1)
            a = Fine_.IsIdentity(i) ? (dr == 0 && dc == 0 ? 1.0 : 0.0)
                                    : Fine_.Coefs[i * StencilPoints + StencilSlot(dr, dc)];
          else
            a = G.Coefs[i * StencilPoints + StencilSlot(dr, dc)];
          if (a != 0.0) Coarsest_.Set(Number(r, c), Number(l, m), a);
        }
    }
  return Coarsest_.Factor();
}

}  // namespace multigrid
