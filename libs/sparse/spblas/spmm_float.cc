// Single-precision sparse product entry points scsrmm_, scscmm_, scoomm_.
#include "spblas.h"
#include "spmm_kernels.h"

namespace {

void ScaleRectangularArray_float(int m, int n, float* c, int ldc, const double& beta) {
  spmm::ScaleRectangularArray<float>(m, n, c, ldc, beta);
}

void CompRowMatVec_float(int m, int n, int k, const float& alpha, const float* val, const int* indx,
                         const int* pntr, const float* b, int ldb, float* c, int ldc) {
  spmm::CompRowMatVec<float>(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

void CompColMatVec_float(int m, int n, int k, const float& alpha, const float* val, const int* indx,
                         const int* pntr, const float* b, int ldb, float* c, int ldc) {
  spmm::CompColMatVec<float>(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

void CoordMatVec_float(int m, int n, int k, const float& alpha, const float* val, const int* indx,
                       const int* jndx, const int& nnz, const float* b, int ldb, float* c,
                       int ldc) {
  spmm::CoordMatVec<float>(m, n, k, alpha, val, indx, jndx, nnz, b, ldb, c, ldc);
}

bool Prologue_float(int m, int n, const float& alpha, const int descra[], const float& beta,
                    float* c, int ldc) {
  if (descra[0] != 0) SpblasFail("Must have general matrix");
  ScaleRectangularArray_float(m, n, c, ldc, beta);
  return alpha != 0;
}

bool Transposed(int transa) { return transa == 1 || transa == 2; }

}  // namespace

extern "C" {

void scsrmm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int pntr[],
             const float b[], const int& ldb, const float& beta, float c[], const int& ldc,
             float* /*work*/, const int& /*lwork*/) {
  if (!Prologue_float(m, n, alpha, descra, beta, c, ldc)) return;
  // The compressed rows of A are the compressed columns of A^T.
  if (Transposed(transa))
    CompColMatVec_float(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
  else
    CompRowMatVec_float(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

void scscmm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int pntr[],
             const float b[], const int& ldb, const float& beta, float c[], const int& ldc,
             float* /*work*/, const int& /*lwork*/) {
  if (!Prologue_float(m, n, alpha, descra, beta, c, ldc)) return;
  if (Transposed(transa))
    CompRowMatVec_float(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
  else
    CompColMatVec_float(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

void scoomm_(const int& transa, const int& m, const int& n, const int& k, const float& alpha,
             const int descra[], const float val[], const int indx[], const int jndx[],
             const int& nnz, const float b[], const int& ldb, const float& beta, float c[],
             const int& ldc, float* /*work*/, const int& /*lwork*/) {
  if (!Prologue_float(m, n, alpha, descra, beta, c, ldc)) return;
  // Transposing a coordinate matrix exchanges the row and column arrays.
  if (Transposed(transa))
    CoordMatVec_float(m, n, k, alpha, val, jndx, indx, nnz, b, ldb, c, ldc);
  else
    CoordMatVec_float(m, n, k, alpha, val, indx, jndx, nnz, b, ldb, c, ldc);
}

}  // extern "C"
