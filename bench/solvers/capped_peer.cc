// The capped path as the decomposer runs it: its own solve function on the triplets the fit
// hands it, from the fit's start, on the given team.
#include <omp.h>

#include <chrono>

#include "NHLSOpt.h"
#include "solver_peer.h"

PeerResult SolveCapped(const DumpedSystem& s, int threads,
                       const std::function<void()>& inputsReady) {
  const int n = s.Unknowns();
  std::vector<int> rows(s.vals.size()), cols(s.cols);
  std::vector<double> vals(s.vals);
  for (int i = 0; i < n; i++)
    for (int p = s.rowStart[i]; p < s.rowStart[i + 1]; p++) rows[p] = i;
  MV_Vector_double x(n, 0.0), b(n, 0.0);
  for (int i = 0; i < n; i++) {
    x(i) = s.cappedStart[i];
    b(i) = s.b[i];
  }
  inputsReady();

  omp_set_num_threads(threads);
  SolveReport report;
  CGSolve1(n, rows, cols, vals, x, b, &report);
  PeerResult r;
  r.iterations = report.Iterations;
  r.setupSeconds = report.CoordSeconds + report.ConvertIluSeconds;
  r.solveSeconds = report.CgSeconds;
  r.ownResidual = report.Residual;
  r.x.resize(n);
  for (int i = 0; i < n; i++) r.x[i] = x(i);
  return r;
}
