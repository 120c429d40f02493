// The solvers the solver benchmark sets side by side: one row of the table per solver. A solver
// takes a dumped system and the number of threads it may use, and returns its iterate with its
// own count of iterations and its timings; the benchmark computes the residual itself.
//
// To add a solver, write a function of the SolvePeer type and add a row to Peers() in
// solver_peer.cc. A solver that copies or converts the system before solving calls
// inputsReady() once its inputs are in the form the caller would hand it: the benchmark's peak
// memory counts from there.
#ifndef BENCH_SOLVERS_SOLVER_PEER_H
#define BENCH_SOLVERS_SOLVER_PEER_H

#include <functional>
#include <vector>

#include "dumped_system.h"

struct PeerResult {
  int iterations = 0;
  double setupSeconds = 0.0;  // conversion, factors, hierarchy
  double solveSeconds = 0.0;
  double ownResidual = -1.0;  // the residual the solver reports, when it reports one
  std::vector<double> x;
};

using SolvePeer = PeerResult (*)(const DumpedSystem& system, int threads,
                                 const std::function<void()>& inputsReady);

struct Peer {
  const char* name;
  SolvePeer solve;
  bool threaded;  // false: a serial library, run on one thread only
  bool needsMpi;  // hypre: MPI_Init before, MPI_Finalize after, in the measuring process
  double target;  // the relative residual it is asked for
};

const std::vector<Peer>& Peers();

// The rows of the table.
PeerResult SolveCapped(const DumpedSystem& system, int threads,
                       const std::function<void()>& inputsReady);
PeerResult SolveMultigrid(const DumpedSystem& system, int threads,
                          const std::function<void()>& inputsReady);
PeerResult SolveHyprePfmgGmres(const DumpedSystem& system, int threads,
                               const std::function<void()>& inputsReady);
PeerResult SolveHypreBoomerAmgGmres(const DumpedSystem& system, int threads,
                                    const std::function<void()>& inputsReady);

#endif
