// Double-precision sparse triangular-solve entry points dcsrsm_ and dcscsm_.
// A transposed solve reuses the other orientation: the compressed rows of T are
// the compressed columns of T^T, and a lower triangle of T is an upper one of T^T.
#include "spblas.h"
#include "spsm_kernels.h"

namespace {

typedef void (*Kernel_double)(int, int, int, const double*, double, const double*, const int*,
                              const int*, const double*, int, double*, int);

#define TESSEL_KERNEL(name, orient, lower, unit)                                                \
  void name(int m, int n, int unitd, const double* dv, double alpha, const double* val,         \
            const int* indx, const int* pntr, const double* b, int ldb, double* c, int ldc) {   \
    spsm::orient<double, lower, unit>(m, n, unitd, dv, alpha, val, indx, pntr, b, ldb, c, ldc); \
  }

TESSEL_KERNEL(CompRow_LowerUnitSolve_double, CompRowSolve, true, true)
TESSEL_KERNEL(CompRow_LowerDiagSolve_double, CompRowSolve, true, false)
TESSEL_KERNEL(CompRow_UpperUnitSolve_double, CompRowSolve, false, true)
TESSEL_KERNEL(CompRow_UpperDiagSolve_double, CompRowSolve, false, false)
TESSEL_KERNEL(CompCol_LowerUnitSolve_double, CompColSolve, true, true)
TESSEL_KERNEL(CompCol_LowerDiagSolve_double, CompColSolve, true, false)
TESSEL_KERNEL(CompCol_UpperUnitSolve_double, CompColSolve, false, true)
TESSEL_KERNEL(CompCol_UpperDiagSolve_double, CompColSolve, false, false)

#undef TESSEL_KERNEL

// [orientation of the stored arrays as the kernel reads them][lower][unit]
Kernel_double Choose(bool rowKernels, bool lower, bool unit) {
  if (rowKernels) {
    if (lower) return unit ? CompRow_LowerUnitSolve_double : CompRow_LowerDiagSolve_double;
    return unit ? CompRow_UpperUnitSolve_double : CompRow_UpperDiagSolve_double;
  }
  if (lower) return unit ? CompCol_LowerUnitSolve_double : CompCol_LowerDiagSolve_double;
  return unit ? CompCol_UpperUnitSolve_double : CompCol_UpperDiagSolve_double;
}

void Solve(bool storedAsRows, const int& transa, const int& m, const int& n, const int& unitd,
           const double dv[], const double& alpha, const int descra[], const double val[],
           const int indx[], const int pntr[], const double b[], const int& ldb, const double& beta,
           double c[], const int& ldc) {
  spsm::CheckEntry<double>(transa, descra, beta);
  const bool transposed = transa != 0;
  const bool lower = (descra[1] == 1) != transposed;
  const bool unit = descra[2] == 1;
  Choose(storedAsRows != transposed, lower, unit)(m, n, unitd, dv, alpha, val, indx, pntr, b, ldb,
                                                  c, ldc);
}

}  // namespace

extern "C" {

void dcsrsm_(const int& transa, const int& m, const int& n, const int& unitd, const double dv[],
             const double& alpha, const int descra[], const double val[], const int indx[],
             const int pntr[], const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double* /*work*/, const int& /*lwork*/) {
  Solve(true, transa, m, n, unitd, dv, alpha, descra, val, indx, pntr, b, ldb, beta, c, ldc);
}

void dcscsm_(const int& transa, const int& m, const int& n, const int& unitd, const double dv[],
             const double& alpha, const int descra[], const double val[], const int indx[],
             const int pntr[], const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double* /*work*/, const int& /*lwork*/) {
  Solve(false, transa, m, n, unitd, dv, alpha, descra, val, indx, pntr, b, ldb, beta, c, ldc);
}

}  // extern "C"
