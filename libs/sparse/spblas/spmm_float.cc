// Single-precision sparse product entry points scsrmm_, scscmm_, scoomm_,
// through the bodies in spmm_kernels.h.
#include "spblas.h"
#include "spmm_kernels.h"

extern "C" {

// C is first scaled by beta, then added to; with beta 0 it is set to zero rather than multiplied,
// so old NaNs in C do not survive. The work arguments are ignored and may be null.
void scsrmm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int pntr[],
             const float b[], const int& ldb, const float& beta, float c[], const int& ldc,
             float* /*work*/, const int& /*lwork*/) {
  spmm::CompressedProduct<float>(true, transa, m, n, k, alpha, descra, val, indx, pntr, b, ldb,
                                 beta, c, ldc);
}

// Here pntr delimits columns and indx holds row numbers. With transa 0 the false flag selects the
// scattering column kernel; with 1 or 2 the same arrays are read as rows of the transpose.
void scscmm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int pntr[],
             const float b[], const int& ldb, const float& beta, float c[], const int& ldc,
             float* /*work*/, const int& /*lwork*/) {
  spmm::CompressedProduct<float>(false, transa, m, n, k, alpha, descra, val, indx, pntr, b, ldb,
                                 beta, c, ldc);
}

// Index 1 addresses the first element of a column of B or C. Repeated coordinates accumulate:
// values 2 and 3 at one position, with alpha 1 and a B element of 10, add 50 to C. With nnz 0, C
// is only scaled by beta.
void scoomm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int jndx[],
             const int& nnz, const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float* /*work*/, const int& /*lwork*/) {
  spmm::CoordProduct<float>(transa, m, n, k, alpha, descra, val, indx, jndx, nnz, b, ldb, beta, c,
                            ldc);
}

}  // extern "C"
