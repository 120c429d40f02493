// One system after the other, each on every thread: the engine's work vectors then exist for
// one system at a time.
#include "ConvergedEnvelopes.h"

#include "FitErrors.h"
#include "multigrid/StencilSolver.h"

namespace {

void SolveOne(const multigrid::GridStencil& A, const Gridel& Signal, std::vector<double>& x,
              int Threads, int Bound, bool Lower, SolveReport* Report) {
  const std::size_t n = A.Size();
  // The right-hand side holds the signal on constrained rows, zero elsewhere; the solve starts
  // from it (from x = 0, BiCGSTAB breaks down on such systems at its first step).
  std::vector<double> b(n, 0.0);
  for (int r = 0; r < A.Rows; ++r)
    for (int c = 0; c < A.Cols; ++c) {
      const std::size_t i = static_cast<std::size_t>(r) * A.Cols + c;
      if (A.IsIdentity(i)) b[i] = Signal(r, c);
    }
  x = b;
  multigrid::SolverOptions Options;
  Options.Threads = Threads;
  Options.Tolerance = ConvergedTolerance;
  Options.MaxIterations = Bound;
  try {
    const multigrid::SolveResult Result = multigrid::Solve(A, b.data(), x.data(), Options);
    if (Report) {
      Report->Iterations = Result.Iterations;
      Report->Residual = Result.Residual;
      Report->ConvertIluSeconds = Result.SetupSeconds;
      Report->CgSeconds = Result.SolveSeconds;
    }
  } catch (const multigrid::SolveFailure& E) {
    throw UnconvergedFit(Lower, E.what());
  }
}

}  // namespace

void SolveEnvelopeStencils(const EnvelopeStencils& S, const Gridel& Signal, std::vector<double>& xA,
                           std::vector<double>& xB, int Threads, int Bound, FitReport* Report) {
  SolveOne(S.Lower(), Signal, xA, Threads, Bound, true, Report ? &Report->Solves[0] : nullptr);
  SolveOne(S.Upper(), Signal, xB, Threads, Bound, false, Report ? &Report->Solves[1] : nullptr);
}
