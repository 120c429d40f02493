// The right-hand side from the signal, the engine's options, and its failure as the fit's.
#include "ConvergedEnvelopes.h"

#include "FitErrors.h"
#include "multigrid/StencilSolver.h"

std::vector<double> ConstrainedRightHandSide(const multigrid::GridStencil& A,
                                             const Gridel& Signal) {
  std::vector<double> b(A.Size(), 0.0);
  for (int r = 0; r < A.Rows; ++r)
    for (int c = 0; c < A.Cols; ++c) {
      // Row-major index, widened before multiplying so the product is not formed in int: with 4
      // columns, row 2, column 1 gives 9.
      const std::size_t i = static_cast<std::size_t>(r) * A.Cols + c;
      if (A.IsIdentity(i)) b[i] = Signal(r, c);
    }
  return b;
}

namespace {

void SolveOne(const multigrid::GridStencil& A, const Gridel& Signal, std::vector<double>& x,
              int Threads, int Bound, bool Lower, SolveReport* Report,
              const std::function<void()>& Poll) {
  const std::vector<double> b = ConstrainedRightHandSide(A, Signal);
  // Besides giving the starting guess, this sizes x before its raw pointer is passed on, so
  // whatever the caller left in x has no influence.
  x = b;
  multigrid::SolverOptions Options;
  Options.Threads = Threads;
  Options.Tolerance = ConvergedTolerance;
  Options.MaxIterations = Bound;
  Options.BeforeIteration = Poll;
  try {
    const multigrid::SolveResult Result = multigrid::Solve(A, b.data(), x.data(), Options);
    // Reached only when the solve succeeds; after a failure Report keeps its earlier contents.
    if (Report) {
      Report->Iterations = Result.Iterations;
      Report->Residual = Result.Residual;
      Report->ConvertIluSeconds = Result.SetupSeconds;
      Report->CgSeconds = Result.SolveSeconds;
    }
  } catch (const multigrid::SolveFailure& E) {
    // Only the engine's own failure is translated, with Lower telling which envelope it was;
    // RunDecomposition catches the result and adds the mode and sift.
    throw UnconvergedFit(Lower, E.what());
  }
}

}  // namespace

void SolveEnvelopeStencil(const EnvelopeStencils& S, bool Lower, const Gridel& Signal,
                          std::vector<double>& x, int Threads, int Bound, SolveReport* Report,
                          const std::function<void()>& Poll) {
  // Lower both picks the system and labels a failure.
  SolveOne(Lower ? S.Lower() : S.Upper(), Signal, x, Threads, Bound, Lower, Report, Poll);
}
