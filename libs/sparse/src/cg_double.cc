// Conjugate gradient for a coordinate matrix with the compressed-row ILU(0)
// preconditioner. Step for step the template of CG.h: every element of every
// vector is computed by the same operations in the same order, and each
// reduction adds its terms one at a time in ascending index order, so the
// results agree bit for bit. The first iteration goes through the class
// operations, which report mismatched sizes exactly as the template would;
// after it all sizes are known to agree and the later iterations work in place.
#include <cmath>

#include "CG.h"
#include "Coord_Mat_double.h"
#include "ILUPreconditioner_double.h"
#include "spblas.h"

namespace {

// q := A p for q holding 0.0 everywhere, as a fresh product vector would.
void CoordProductInto(const Coord_Mat_double& A, const MV_Vector_double& p, MV_Vector_double& q) {
  const int rows = A.dim(0), cols = A.dim(1), nz = A.NumNonzeros();
  if (nz == 0) return;
  const int descra[3] = {0, 0, 0};
  dcoomm_(0, rows, 1, cols, 1.0, descra, &A.val(0), &A.row_ind(0), &A.col_ind(0), nz, &p(0) + 1,
          cols, 1.0, &q(0) + 1, rows, nullptr, rows);
}

// Row k of the forward substitution with the unit lower factor, exactly as the
// triangular kernel computes it: a sum that starts at 0.0 and adds value times
// solution in stored (ascending column) order, then b_k minus the sum. The
// previous row's solution comes from a register when it is the row's last
// entry, as in the kernel.
struct LowerFactor {
  const double* val;
  const int* col;
  const int* ptr;
  explicit LowerFactor(const CompRow_ILUPreconditioner_double& M)
      : val(M.l_val().size() ? &M.l_val()(0) : nullptr),
        col(M.l_colind().size() ? &M.l_colind()(0) : nullptr),
        ptr(&M.l_rowptr()(0)) {}
  double Row(int k, double bk, MV_Vector_double& y, double prev) const {
    const int s = ptr[k], e = ptr[k + 1];
    const bool lastIsPrev = e > s && col[e - 1] == k - 1;
    const int memEnd = lastIsPrev ? e - 1 : e;
    double z = 0.0;
    for (int p = s; p < memEnd; p++) z += val[p] * y(col[p]);
    if (lastIsPrev) z += val[e - 1] * prev;
    const double yk = bk - z;
    y(k) = yk;
    return yk;
  }
};

// z := U^-1 z through the triangular kernel, in place.
void SolveUpperInPlace(const CompRow_ILUPreconditioner_double& M, MV_Vector_double& z) {
  const int n = z.size();
  if (n == 0) return;
  const int upper[3] = {0, 2, 0};
  dcsrsm_(0, n, 1, 1, nullptr, 1.0, upper, &M.u_val()(0), &M.u_colind()(0), &M.u_rowptr()(0), &z(0),
          n, 0.0, &z(0) + 1, n, nullptr, n);
}

}  // namespace

template <>
int CG<Coord_Mat_double, MV_Vector_double, CompRow_ILUPreconditioner_double, double>(
    const Coord_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
    const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol) {
  double resid;
  double normb = norm(b);
  MV_Vector_double r = b - A * x;

  if (normb == 0.0) normb = 1;

  if ((resid = norm(r) / normb) <= tol) {
    tol = resid;
    max_iter = 0;
    return 0;
  }

  const int n = r.size();
  MV_Vector_double z(n), p(n), q(n);
  double rho_1 = 0.0;
  const LowerFactor L{M};

  for (int i = 1; i <= max_iter; i++) {
    if (i == 1) {
      z = M.solve(r);
    } else {
      // z holds L^-1 r from the end of the previous iteration.
      SolveUpperInPlace(M, z);
    }
    const double rho = dot(r, z);

    if (i == 1) {
      p = z;
      q = A * p;
    } else {
      if (rho_1 == 0.0) break;  // breakdown: beta would divide by zero
      const double beta = rho / rho_1;
      for (int k = 0; k < n; k++) {
        p(k) = z(k) + p(k) * beta;  // z + beta * p
        q(k) = 0.0;
      }
      CoordProductInto(A, p, q);
    }

    const double pq = dot(p, q);
    if (pq == 0.0) break;  // breakdown: alpha would divide by zero
    const double alpha = rho / pq;

    // One pass: x += alpha * p; r -= alpha * q; norm(r); and the forward
    // substitution z = L^-1 r of the next iteration's preconditioner solve,
    // whose row k needs only r(k) and rows before k. The substitution is
    // latency-bound and the updates are bandwidth-bound, so the pass costs
    // little more than the substitution alone. Its result is simply unused
    // when this iteration converges.
    double rr = 0.0;
    double prev = 0.0;
    for (int k = 0; k < n; k++) {
      x(k) += p(k) * alpha;
      const double rk = r(k) - q(k) * alpha;
      r(k) = rk;
      rr += rk * rk;
      prev = L.Row(k, rk, z, prev);
    }

    if ((resid = std::sqrt(rr) / normb) <= tol) {
      tol = resid;
      max_iter = i;
      return 0;
    }

    rho_1 = rho;
  }

  tol = resid;
  return 1;
}
