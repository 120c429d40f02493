// Single-precision sparse triangular-solve entry points scsrsm_ and scscsm_,
// through spsm::Solve (spsm_kernels.h).
#include "spblas.h"
#include "spsm_kernels.h"

extern "C" {

// A non-unit lower triangle must store each row's diagonal last, an upper one first, since it is
// taken by position without comparing its index. Running sums are kept in float too.
void scsrsm_(const int& transa, const int& m, const int& n, const int& unitd, const float dv[],
             const float& alpha, const int descra[], const float val[], const int indx[],
             const int pntr[], const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float* /*work*/, const int& /*lwork*/) {
  spsm::Solve<float>(true, transa, m, n, unitd, dv, alpha, descra, val, indx, pntr, b, ldb, beta, c,
                     ldc);
}

void scscsm_(const int& transa, const int& m, const int& n, const int& unitd, const float dv[],
             const float& alpha, const int descra[], const float val[], const int indx[],
             const int pntr[], const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float* /*work*/, const int& /*lwork*/) {
  // With transa 0 this false flag selects the column kernel. With transa 1 or 2 the row kernel
  // runs and descra[1] == 1 is solved as upper, from the last row up.
  spsm::Solve<float>(false, transa, m, n, unitd, dv, alpha, descra, val, indx, pntr, b, ldb, beta,
                     c, ldc);
}

}  // extern "C"
