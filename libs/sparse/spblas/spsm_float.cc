// Single-precision sparse triangular-solve entry points scsrsm_ and scscsm_.
// A transposed solve reuses the other orientation: the compressed rows of T are
// the compressed columns of T^T, and a lower triangle of T is an upper one of T^T.
#include "spblas.h"
#include "spsm_kernels.h"

namespace {

typedef void (*Kernel_float)(int, int, int, const float*, float, const float*, const int*,
                             const int*, const float*, int, float*, int);

#define TESSEL_KERNEL(name, orient, lower, unit)                                               \
  void name(int m, int n, int unitd, const float* dv, float alpha, const float* val,           \
            const int* indx, const int* pntr, const float* b, int ldb, float* c, int ldc) {    \
    spsm::orient<float, lower, unit>(m, n, unitd, dv, alpha, val, indx, pntr, b, ldb, c, ldc); \
  }

TESSEL_KERNEL(CompRow_LowerUnitSolve_float, CompRowSolve, true, true)
TESSEL_KERNEL(CompRow_LowerDiagSolve_float, CompRowSolve, true, false)
TESSEL_KERNEL(CompRow_UpperUnitSolve_float, CompRowSolve, false, true)
TESSEL_KERNEL(CompRow_UpperDiagSolve_float, CompRowSolve, false, false)
TESSEL_KERNEL(CompCol_LowerUnitSolve_float, CompColSolve, true, true)
TESSEL_KERNEL(CompCol_LowerDiagSolve_float, CompColSolve, true, false)
TESSEL_KERNEL(CompCol_UpperUnitSolve_float, CompColSolve, false, true)
TESSEL_KERNEL(CompCol_UpperDiagSolve_float, CompColSolve, false, false)

#undef TESSEL_KERNEL

// [orientation of the stored arrays as the kernel reads them][lower][unit]
Kernel_float Choose(bool rowKernels, bool lower, bool unit) {
  if (rowKernels) {
    if (lower) return unit ? CompRow_LowerUnitSolve_float : CompRow_LowerDiagSolve_float;
    return unit ? CompRow_UpperUnitSolve_float : CompRow_UpperDiagSolve_float;
  }
  if (lower) return unit ? CompCol_LowerUnitSolve_float : CompCol_LowerDiagSolve_float;
  return unit ? CompCol_UpperUnitSolve_float : CompCol_UpperDiagSolve_float;
}

void Solve(bool storedAsRows, const int& transa, const int& m, const int& n, const int& unitd,
           const float dv[], const float& alpha, const int descra[], const float val[],
           const int indx[], const int pntr[], const float b[], const int& ldb, const float& beta,
           float c[], const int& ldc) {
  spsm::CheckEntry<float>(transa, descra, beta);
  const bool transposed = transa != 0;
  const bool lower = (descra[1] == 1) != transposed;
  const bool unit = descra[2] == 1;
  Choose(storedAsRows != transposed, lower, unit)(m, n, unitd, dv, alpha, val, indx, pntr, b, ldb,
                                                  c, ldc);
}

}  // namespace

extern "C" {

void scsrsm_(const int& transa, const int& m, const int& n, const int& unitd, const float dv[],
             const float& alpha, const int descra[], const float val[], const int indx[],
             const int pntr[], const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float* /*work*/, const int& /*lwork*/) {
  Solve(true, transa, m, n, unitd, dv, alpha, descra, val, indx, pntr, b, ldb, beta, c, ldc);
}

void scscsm_(const int& transa, const int& m, const int& n, const int& unitd, const float dv[],
             const float& alpha, const int descra[], const float val[], const int indx[],
             const int pntr[], const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float* /*work*/, const int& /*lwork*/) {
  Solve(false, transa, m, n, unitd, dv, alpha, descra, val, indx, pntr, b, ldb, beta, c, ldc);
}

}  // extern "C"
