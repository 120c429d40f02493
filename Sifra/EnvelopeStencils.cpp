// The envelope stencils, row by row in the order and the arithmetic of the triplet builder.
#include "EnvelopeStencils.h"

#include <omp.h>

#include <cfenv>
#include <ostream>

#include "EnvelopeRows.h"
#include "FpTraps.h"

// Turns a signal and its constraint marks into one nine-point stencil per pixel, shared by both
// envelope systems. The random draws are taken first and merged with the marks into flags; the
// rows are then built from those flags, on a team when there is more than one thread and row. The
// coefficients hold the unconstrained row even where one system constrains the pixel, so a reader
// must consult the flags to know which system keeps the signal value there.
EnvelopeStencils BuildEnvelopeStencils(const Gridel& Signal, const Gridel& MinMarks,
                                       const Gridel& MaxMarks, double pMin, double pMax,
                                       double Alpha, bool WideWindow,
                                       const FitState::DrawSource& Draw, std::ostream* Progress,
                                       int Threads) {
  using multigrid::StencilPoints;
  using multigrid::StencilSlot;
  EnvelopeStencils S;
  const int Rows = Signal.NRows();
  const int Cols = Signal.NCols();
  const int n = Rows * Cols;
  const int h = WideWindow ? 2 : 1;
  S.Rows = Rows;
  S.Cols = Cols;
  // The triplet builder's draws, on this thread, whatever the marks say; then the marks.
  S.Flags = DrawRandomConstraints(n, pMin, pMax, Draw, Progress);
  for (int i = 0; i < n; ++i) {
    const int r = i / Cols;
    const int c = i % Cols;
    const bool IsMin = (S.Flags[i] & RandomLower) || MinMarks(r, c) < 0;
    const bool IsMax = (S.Flags[i] & RandomUpper) || MaxMarks(r, c) > 0;
    S.Flags[i] = static_cast<unsigned char>((IsMin ? EnvelopeStencils::LowerConstraint : 0) |
                                            (IsMax ? EnvelopeStencils::UpperConstraint : 0));
    S.ConstrainedA += IsMin;
    S.ConstrainedB += IsMax;
  }

  S.Coefs.resize(static_cast<std::size_t>(n) * StencilPoints);
  // A sum of 1 stands wherever no usable weight total exists, so dividing by it stays harmless.
  S.Sums.assign(static_cast<std::size_t>(n), 1.0);
  const auto BuildRow = [&](int r) {
    for (int c = 0; c < Cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * Cols + c;
      double* a = &S.Coefs[i * StencilPoints];
      for (int k = 0; k < StencilPoints; ++k) a[k] = 0.0;
      a[multigrid::Centre] = 1.0;
      const unsigned char Both =
          EnvelopeStencils::LowerConstraint | EnvelopeStencils::UpperConstraint;
      // A pixel constrained in both systems needs no weights and keeps the bare unit diagonal.
      if (S.Flags[i] == Both) continue;
      // The neighbours in the triplet builder's order, each weight scaled by the same 1 / S.
      const double Centre = Signal(r, c);
      const double Sigma = LocalSigma(Signal, Rows, Cols, r, c, h);
      double Sum = 0.0;
      for (int dr = -1; dr <= 1; ++dr) {
        const int l = r + dr;
        if (l < 0 || l >= Rows) continue;
        for (int dc = -1; dc <= 1; ++dc) {
          const int m = c + dc;
          if ((dr == 0 && dc == 0) || m < 0 || m >= Cols) continue;
          const double Omega = WFunc(Alpha * Centre, Alpha * Signal(l, m), Sigma);
          Sum += Omega;
          // Slots of neighbours outside the grid keep their zero.
          a[StencilSlot(dr, dc)] = -Omega;
        }
      }
      // On a flat signal a corner pixel has three weights of 1: Sum is 3 and each slot becomes
      // -1/3, cancelling the diagonal.
      const double f = Sum > 1e-25 ? 1.0 / Sum : 1.0;
      S.Sums[i] = Sum > 1e-25 ? Sum : 1.0;
      for (int k = 0; k < StencilPoints; ++k)
        if (k != multigrid::Centre) a[k] *= f;
    }
  };
  if (Threads < 2 || Rows < 2) {
    for (int r = 0; r < Rows; ++r) BuildRow(r);
    return S;
  }
  // Trap settings belong to a thread, so the caller's are read before the team starts.
  const int Traps = fegetexcept();
#pragma omp parallel num_threads(Threads < Rows ? Threads : Rows)
  {
    const ScopedFpTraps Guard(Traps);
#pragma omp for schedule(static, 1)
    // Each row writes only its own coefficients and sums, so rows need no locking.
    for (int r = 0; r < Rows; ++r) BuildRow(r);
  }
  return S;
}
