// Double-precision sparse product entry points dcsrmm_, dcscmm_, dcoomm_,
// through the bodies in spmm_kernels.h.
#include "spblas.h"
#include "spmm_kernels.h"

extern "C" {

void dcsrmm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int pntr[],
             const double b[], const int& ldb, const double& beta, double c[], const int& ldc,
             double* /*work*/, const int& /*lwork*/) {
  // Clearing C and adding into it gives the same bits as row sums that start at +0.0, so when B
  // lies apart from C the clearing pass is left out: C is then only written.
  if (descra[0] == 0 && beta == 0.0 && alpha != 0.0 && !spmm::Transposed(transa) &&
      spmm::BlocksDisjoint(m, n, k, b, ldb, c, ldc)) {
    spmm::CompRowMatVec<double>(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc, true);
    return;
  }
  spmm::CompressedProduct<double>(true, transa, m, n, k, alpha, descra, val, indx, pntr, b, ldb,
                                  beta, c, ldc);
}

void dcscmm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int pntr[],
             const double b[], const int& ldb, const double& beta, double c[], const int& ldc,
             double* /*work*/, const int& /*lwork*/) {
  spmm::CompressedProduct<double>(false, transa, m, n, k, alpha, descra, val, indx, pntr, b, ldb,
                                  beta, c, ldc);
}

void dcoomm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int jndx[],
             const int& nnz, const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double* /*work*/, const int& /*lwork*/) {
  spmm::CoordProduct<double>(transa, m, n, k, alpha, descra, val, indx, jndx, nnz, b, ldb, beta, c,
                             ldc);
}

}  // extern "C"
