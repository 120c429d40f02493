// Solves a 9-point grid system (GridStencil.h) to a relative residual by BiCGSTAB with a
// black-box multigrid V-cycle as right preconditioner: operator-dependent interpolation,
// Galerkin coarse operators on grids coarsened by two in each direction, four-colour
// Gauss-Seidel smoothing and a banded LU on the coarsest grid. Every sum runs in an order fixed
// by the grid alone, so x gets the same bits on any number of threads.
#ifndef MULTIGRID_STENCIL_SOLVER_H
#define MULTIGRID_STENCIL_SOLVER_H

#include <functional>
#include <stdexcept>

#include "multigrid/GridStencil.h"

namespace multigrid {

struct SolverOptions {
  int Threads = 1;           // threads of every parallel loop of the solve
  double Tolerance = 1e-9;   // ||b - A x|| / ||b|| to reach
  int MaxIterations = 1000;  // BiCGSTAB iterations after which the solve fails
  int PreSweeps = 1;         // Gauss-Seidel sweeps before and after each coarse correction
  int PostSweeps = 1;
  int CoarsestSize = 400;  // coarsening stops at this many unknowns or fewer
  // Called on the calling thread before the multigrid setup and before every BiCGSTAB
  // iteration, so that a long solve can be stopped within it: what it throws leaves Solve as it
  // is (x holds the last iterate). Calling it changes nothing of the solve.
  std::function<void()> BeforeIteration;
};

struct SolveResult {
  int Iterations = 0;   // BiCGSTAB iterations (each applies the cycle twice)
  double Residual = 0;  // final ||b - A x|| / ||b||, recomputed from x
  int Levels = 0;       // grids of the hierarchy, the given one included
  double SetupSeconds = 0;
  double SolveSeconds = 0;
};

// A solve that did not reach its tolerance within the iteration bound, or met a singular
// coarsest grid. x holds the last iterate when it is thrown.
class SolveFailure : public std::runtime_error {
 public:
  SolveFailure(const std::string& What, int Iterations, double Residual)
      : std::runtime_error(What), Iterations_(Iterations), Residual_(Residual) {}
  int Iterations() const { return Iterations_; }
  double Residual() const { return Residual_; }

 private:
  int Iterations_;
  double Residual_;
};

// Solves A x = b from the x given (for identity rows x_i = b_i is a good start: BiCGSTAB from
// x = 0 breaks down on systems whose right-hand side lives on identity rows only). b and x hold
// A.Size() doubles. b = 0 gives x = 0. Throws SolveFailure.
SolveResult Solve(const GridStencil& A, const double* b, double* x, const SolverOptions& Options);

}  // namespace multigrid

#endif  // MULTIGRID_STENCIL_SOLVER_H
