// Preconditioned conjugate gradient for A x = b.
//
// On return x holds the last iterate and tol the relative residual
// ||r|| / ||b|| reached (||b|| taken as 1 when b is zero). Result 0: converged
// (resid <= tol), max_iter set to the iterations performed (0 when the start
// already met the tolerance). Result 1: not converged, max_iter unchanged; this
// includes a breakdown (rho_prev or p.q exactly zero), where the iteration
// stops instead of dividing by zero, since the programs run with
// floating-point traps enabled.
//
// The residual is updated by recurrence and never recomputed from b - A x.
#ifndef CG_H
#define CG_H

#include <functional>

#include "ThreadCount.h"
#include "mvblas_double.h"

namespace cg_detail {

// The start of every solve: normb and the relative residual resid of the
// initial guess, whose residual b - A x is r. True when it already meets the
// tolerance, with tol and max_iter set for the return.
template <class Vector, class Real>
bool MetAtStart(const Vector& b, const Vector& r, Real& normb, Real& resid, int& max_iter,
                Real& tol) {
  normb = norm(b);
  if (normb == 0.0) normb = 1;
  if ((resid = norm(r) / normb) <= tol) {
    tol = resid;
    max_iter = 0;
    return true;
  }
  return false;
}

}  // namespace cg_detail

template <class Matrix, class Vector, class Preconditioner, class Real>
int CG(const Matrix& A, Vector& x, const Vector& b, const Preconditioner& M, int& max_iter,
       Real& tol) {
  Real resid;
  Vector p, z, q;
  Vector alpha(1), beta(1), rho(1), rho_1(1);

  Real normb;
  Vector r = b - A * x;
  if (cg_detail::MetAtStart(b, r, normb, resid, max_iter, tol)) return 0;

  for (int i = 1; i <= max_iter; i++) {
    z = M.solve(r);
    rho(0) = dot(r, z);

    if (i == 1) {
      p = z;
    } else {
      if (rho_1(0) == 0.0) break;  // breakdown: beta would divide by zero
      beta(0) = rho(0) / rho_1(0);
      p = z + beta(0) * p;
    }

    q = A * p;
    const Real pq = dot(p, q);
    if (pq == 0.0) break;  // breakdown: alpha would divide by zero
    alpha(0) = rho(0) / pq;

    x += alpha(0) * p;
    r -= alpha(0) * q;

    if ((resid = norm(r) / normb) <= tol) {
      tol = resid;
      max_iter = i;
      return 0;
    }

    rho_1(0) = rho(0);
  }

  tol = resid;
  return 1;
}

class Coord_Mat_double;
class CompRow_Mat_double;
class CompRow_ILUPreconditioner_double;

// The instance the decomposer runs, with the same arithmetic in the same order
// (so bit for bit the same iterates, residuals and results as the template),
// the same messages for mismatched sizes, and its work vectors allocated once
// and updated in fused passes instead of through temporaries.
template <>
int CG<Coord_Mat_double, MV_Vector_double, CompRow_ILUPreconditioner_double, double>(
    const Coord_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
    const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol);

// The same for a compressed-row matrix: every iterate bit for bit that of the
// template, its work vectors allocated once; with more than one thread the
// iterations run on an OpenMP team with the same results.
template <>
int CG<CompRow_Mat_double, MV_Vector_double, CompRow_ILUPreconditioner_double, double>(
    const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
    const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol);

// The two instances above on a team of up to `threads` threads, where they
// take the process's default count; the same results on any count.
int CG(const Coord_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
       const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol, ThreadCount threads);
int CG(const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
       const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol, ThreadCount threads);

// The compressed-row instance on a team, which calls beforeIteration() (unless it is empty) on
// the calling thread before every iteration: a caller that must be able to stop a long solve (a
// window's Cancel) throws from it. What it throws ends the solve once the team has finished the
// iteration it was in, and is thrown again from here; the iterations it lets run are those of the
// call above.
int CG(const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
       const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol, ThreadCount threads,
       const std::function<void()>& beforeIteration);

#endif
