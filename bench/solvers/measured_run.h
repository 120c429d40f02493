// One solve of one dumped system in a child process of its own, so that the peak memory it
// reports is the solver's alone: the child starts as a copy of the caller with the system
// already loaded, resets its high-water mark (/proc/self/clear_refs) once the solver's inputs are
// ready, and reports VmHWM - VmRSS at that point, read from /proc/self/status, when the solver
// returns. The residual is computed in the child from the solver's iterate.
#ifndef BENCH_SOLVERS_MEASURED_RUN_H
#define BENCH_SOLVERS_MEASURED_RUN_H

#include <string>

#include "dumped_system.h"
#include "solver_peer.h"

struct Measurement {
  bool ok = false;
  std::string error;  // why not, when not
  int iterations = 0;
  double setupSeconds = 0, solveSeconds = 0;
  double ownResidual = -1;  // what the solver says it reached
  double residual = 0;      // ||b - A x|| / ||b|| of its iterate
  double peakBytes = 0;     // growth of the resident set over the solver's inputs
  double outside = 0;       // how far the iterate leaves the range of the constraint values
};

Measurement RunMeasured(const Peer& peer, const DumpedSystem& system, int threads);

#endif
