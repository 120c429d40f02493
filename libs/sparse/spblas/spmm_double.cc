// Double-precision sparse product entry points dcsrmm_, dcscmm_, dcoomm_.
#include "spblas.h"
#include "spmm_kernels.h"

namespace {

void ScaleRectangularArray_double(int m, int n, double* c, int ldc, const double& beta) {
  spmm::ScaleRectangularArray<double>(m, n, c, ldc, beta);
}

void CompRowMatVec_double(int m, int n, int k, const double& alpha, const double* val,
                          const int* indx, const int* pntr, const double* b, int ldb, double* c,
                          int ldc) {
  spmm::CompRowMatVec<double>(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

void CompColMatVec_double(int m, int n, int k, const double& alpha, const double* val,
                          const int* indx, const int* pntr, const double* b, int ldb, double* c,
                          int ldc) {
  spmm::CompColMatVec<double>(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

void CoordMatVec_double(int m, int n, int k, const double& alpha, const double* val,
                        const int* indx, const int* jndx, const int& nnz, const double* b, int ldb,
                        double* c, int ldc) {
  spmm::CoordMatVec<double>(m, n, k, alpha, val, indx, jndx, nnz, b, ldb, c, ldc);
}

bool Prologue_double(int m, int n, const double& alpha, const int descra[], const double& beta,
                     double* c, int ldc) {
  if (descra[0] != 0) SpblasFail("Must have general matrix");
  ScaleRectangularArray_double(m, n, c, ldc, beta);
  return alpha != 0;
}

bool Transposed(int transa) { return transa == 1 || transa == 2; }

}  // namespace

extern "C" {

void dcsrmm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int pntr[],
             const double b[], const int& ldb, const double& beta, double c[], const int& ldc,
             double* /*work*/, const int& /*lwork*/) {
  // Clearing C and adding into it gives the same bits as row sums that start at +0.0, so when B
  // lies apart from C the clearing pass is left out: C is then only written.
  if (descra[0] == 0 && beta == 0.0 && alpha != 0.0 && !Transposed(transa) &&
      spmm::BlocksDisjoint(m, n, k, b, ldb, c, ldc)) {
    spmm::CompRowMatVec<double>(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc, true);
    return;
  }
  if (!Prologue_double(m, n, alpha, descra, beta, c, ldc)) return;
  // The compressed rows of A are the compressed columns of A^T.
  if (Transposed(transa))
    CompColMatVec_double(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
  else
    CompRowMatVec_double(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

void dcscmm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int pntr[],
             const double b[], const int& ldb, const double& beta, double c[], const int& ldc,
             double* /*work*/, const int& /*lwork*/) {
  if (!Prologue_double(m, n, alpha, descra, beta, c, ldc)) return;
  if (Transposed(transa))
    CompRowMatVec_double(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
  else
    CompColMatVec_double(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

void dcoomm_(const int& transa, const int& m, const int& n, const int& k, const double& alpha,
             const int descra[], const double val[], const int indx[], const int jndx[],
             const int& nnz, const double b[], const int& ldb, const double& beta, double c[],
             const int& ldc, double* /*work*/, const int& /*lwork*/) {
  if (!Prologue_double(m, n, alpha, descra, beta, c, ldc)) return;
  // Transposing a coordinate matrix exchanges the row and column arrays.
  if (Transposed(transa))
    CoordMatVec_double(m, n, k, alpha, val, jndx, indx, nnz, b, ldb, c, ldc);
  else
    CoordMatVec_double(m, n, k, alpha, val, indx, jndx, nnz, b, ldb, c, ldc);
}

}  // extern "C"
