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

  for (int i = 1; i <= max_iter; i++) {
    if (i == 1)
      z = M.solve(r);
    else
      M.solve(r, z);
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

    // x += alpha * p; r -= alpha * q; and norm(r), in one pass.
    double rr = 0.0;
    for (int k = 0; k < n; k++) {
      x(k) += p(k) * alpha;
      const double rk = r(k) - q(k) * alpha;
      r(k) = rk;
      rr += rk * rk;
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
