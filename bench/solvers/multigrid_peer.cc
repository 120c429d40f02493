// The converged engine (libs/multigrid) on a dumped system: the compressed rows laid out as
// nine coefficients a pixel, started from the constraint values. The dump keeps the normalised
// rows only, not the sums they were divided by, so the engine runs here without the row weights
// the decomposer hands it (its coarse grids then follow the normalised rows).
#include <stdexcept>

#include "multigrid/StencilSolver.h"
#include "solver_peer.h"

PeerResult SolveMultigrid(const DumpedSystem& s, int threads,
                          const std::function<void()>& inputsReady) {
  const int n = s.Unknowns();
  std::vector<double> coefs(static_cast<std::size_t>(n) * multigrid::StencilPoints, 0.0);
  for (int i = 0; i < n; i++) {
    const int r = i / s.width, c = i % s.width;
    for (int p = s.rowStart[i]; p < s.rowStart[i + 1]; p++) {
      const int j = s.cols[p];
      const int dr = j / s.width - r, dc = j % s.width - c;
      if (dr < -1 || dr > 1 || dc < -1 || dc > 1)
        throw std::runtime_error("the dumped system is not a 9-point stencil");
      coefs[static_cast<std::size_t>(i) * multigrid::StencilPoints +
            multigrid::StencilSlot(dr, dc)] = s.vals[p];
    }
  }
  multigrid::GridStencil a;
  a.Rows = s.height;
  a.Cols = s.width;
  a.Coefs = coefs.data();
  a.Marks = s.constrained.data();
  a.IdentityBits = 1;
  std::vector<double> x = s.ConstraintStart();
  inputsReady();

  multigrid::SolverOptions options;
  options.Threads = threads;
  options.Tolerance = 1e-9;
  const multigrid::SolveResult result = multigrid::Solve(a, s.b.data(), x.data(), options);
  PeerResult r;
  r.iterations = result.Iterations;
  r.setupSeconds = result.SetupSeconds;
  r.solveSeconds = result.SolveSeconds;
  r.ownResidual = result.Residual;
  r.x = std::move(x);
  return r;
}
