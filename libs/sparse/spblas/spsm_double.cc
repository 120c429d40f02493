// Double-precision sparse triangular-solve entry points dcsrsm_ and dcscsm_,
// through spsm::Solve (spsm_kernels.h).
#include "spblas.h"
#include "spsm_kernels.h"

extern "C" {

// Requires beta 0 and unitd 1; other values end the process with a message. dv is never read, so
// it may be null. With alpha 0 the kernel returns leaving C as it was.
void dcsrsm_(const int& transa, const int& m, const int& n, const int& unitd, const double dv[],
             const double& alpha, const int descra[], const double val[], const int indx[],
             const int pntr[], const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double* /*work*/, const int& /*lwork*/) {
  spsm::Solve<double>(true, transa, m, n, unitd, dv, alpha, descra, val, indx, pntr, b, ldb, beta,
                      c, ldc);
}

// A non-unit lower triangle must store each column's diagonal first, an upper one last. For
// columns (2, 1) and (4) with right-hand side (2, 9), the first solution is 1, the second element
// drops to 8, and 8 / 4 gives 2.
void dcscsm_(const int& transa, const int& m, const int& n, const int& unitd, const double dv[],
             const double& alpha, const int descra[], const double val[], const int indx[],
             const int pntr[], const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double* /*work*/, const int& /*lwork*/) {
  spsm::Solve<double>(false, transa, m, n, unitd, dv, alpha, descra, val, indx, pntr, b, ldb, beta,
                      c, ldc);
}

}  // extern "C"
