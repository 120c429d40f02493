// BiCGSTAB, right-preconditioned by the V-cycle: x = x0 + M^-1 y, so that its residual is the
// true one. The recurrences' residual is checked against b - A x before a solve is declared
// converged; a breakdown (a zero inner product) restarts from the current iterate.
#include "multigrid/StencilSolver.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <vector>

#include "Hierarchy.h"
#include "Kernels.h"

namespace multigrid {

namespace {

double Seconds(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

double Dot(int Threads, std::size_t n, const double* a, const double* b) {
  return OrderedSum(Threads, n, [&](std::size_t i) { return a[i] * b[i]; });
}

}  // namespace

SolveResult Solve(const GridStencil& A, const double* b, double* x, const SolverOptions& Options) {
  const auto Start = std::chrono::steady_clock::now();
  const int T = Options.Threads;

  const std::size_t n = A.Size();
  SolveResult Result;
  const FineRows Op{&A};

  const double NormB = std::sqrt(Dot(T, n, b, b));
  if (NormB == 0.0) {
    for (std::size_t i = 0; i < n; ++i) x[i] = 0.0;
    return Result;
  }
  const double Goal = Options.Tolerance * NormB;

  if (Options.BeforeIteration) Options.BeforeIteration();
  Hierarchy H;
  if (!H.Build(A, Options.CoarsestSize, T))
    throw SolveFailure("the multigrid hierarchy has a singular grid", 0, 1.0);
  Result.Levels = H.Levels();
  Result.SetupSeconds = Seconds(Start);
  const auto SolveStart = std::chrono::steady_clock::now();

  std::vector<double> r(n), rHat(n), p(n), v(n), pHat(n), t(n);
  const auto Each = [&](const auto& Body) {
    ForElements(T, n, [&](std::size_t Begin, std::size_t End) {
      for (std::size_t i = Begin; i < End; ++i) Body(i);
    });
  };

  int Iteration = 0;
  // ||r||, and a failure once it has grown beyond any use: the iterate is on its way to
  // infinities, whose arithmetic would trap.
  const auto ResidualNorm = [&] {
    const double Norm = std::sqrt(Dot(T, n, r.data(), r.data()));
    if (!(Norm < 1e30 * NormB)) {
      std::ostringstream Message;
      Message << "the solve diverged after " << Iteration << " iterations";
      throw SolveFailure(Message.str(), Iteration, Norm / NormB);
    }
    return Norm;
  };
  Residual(Op, A.Rows, A.Cols, b, x, r.data(), T);
  double NormR = ResidualNorm();
  while (NormR > Goal) {
    // A fresh start from the current iterate: at the beginning, after a breakdown, or when the
    // recurrences' residual drifted from the true one.
    Each([&](std::size_t i) {
      rHat[i] = r[i];
      p[i] = 0.0;
      v[i] = 0.0;
    });
    double Rho = 1.0, Alpha = 1.0, Omega = 1.0;
    bool Fresh = true;
    while (Iteration < Options.MaxIterations) {
      if (Options.BeforeIteration) Options.BeforeIteration();
      const double RhoNext = Dot(T, n, rHat.data(), r.data());
      if (RhoNext == 0.0 || !std::isfinite(RhoNext)) break;
      if (Fresh) {
        Each([&](std::size_t i) { p[i] = r[i]; });
        Fresh = false;
      } else {
        const double Beta = (RhoNext / Rho) * (Alpha / Omega);
        Each([&](std::size_t i) { p[i] = r[i] + Beta * (p[i] - Omega * v[i]); });
      }
      Rho = RhoNext;
      ++Iteration;
      // t is free until the second half of the step: it serves as the cycle's work vector.
      H.Cycle(p.data(), pHat.data(), t.data(), Options.PreSweeps, Options.PostSweeps, T);
      Apply(Op, A.Rows, A.Cols, pHat.data(), v.data(), T);
      const double RhatV = Dot(T, n, rHat.data(), v.data());
      if (RhatV == 0.0 || !std::isfinite(RhatV)) break;
      Alpha = Rho / RhatV;
      Each([&](std::size_t i) {
        x[i] += Alpha * pHat[i];
        r[i] -= Alpha * v[i];
      });
      NormR = ResidualNorm();
      if (NormR <= Goal) break;
      H.Cycle(r.data(), pHat.data(), t.data(), Options.PreSweeps, Options.PostSweeps, T);
      Apply(Op, A.Rows, A.Cols, pHat.data(), t.data(), T);
      const double TT = Dot(T, n, t.data(), t.data());
      const double TS = Dot(T, n, t.data(), r.data());
      if (TT == 0.0 || TS == 0.0 || !std::isfinite(TS / TT)) break;
      Omega = TS / TT;
      Each([&](std::size_t i) {
        x[i] += Omega * pHat[i];
        r[i] -= Omega * t[i];
      });
      NormR = ResidualNorm();
      if (NormR <= Goal) break;
    }
    Residual(Op, A.Rows, A.Cols, b, x, r.data(), T);
    NormR = ResidualNorm();
    if (NormR > Goal && Iteration >= Options.MaxIterations) break;
  }
  Result.Iterations = Iteration;
  Result.Residual = NormR / NormB;
  Result.SolveSeconds = Seconds(SolveStart);
  if (!(NormR <= Goal)) {
    std::ostringstream Message;
    Message << "the solve reached a relative residual of " << Result.Residual << " after "
            << Iteration << " iterations, not " << Options.Tolerance;
    throw SolveFailure(Message.str(), Iteration, Result.Residual);
  }
  return Result;
}

}  // namespace multigrid
