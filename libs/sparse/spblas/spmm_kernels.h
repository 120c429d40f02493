// Sparse-times-dense product kernels, written once for double and float. The
// order of accumulation is part of the contract (results are reproducible bit
// for bit): compressed rows add the entries of each row in stored order into a
// running sum that starts at C's element; compressed columns and coordinates
// scatter into C in stored order. When alpha is not 1, each term is formed as
// (alpha * element of B) * value.
#ifndef SPMM_KERNELS_H
#define SPMM_KERNELS_H

#include "spblas_error.h"

namespace spmm {

// C := beta * C over an m by n block; the product is taken in double and
// stored back in C's type.
template <class T>
void ScaleRectangularArray(int m, int n, T* c, int ldc, double beta) {
  if (beta == 1.0) return;
  for (int l = 0; l < n; l++) {
    T* cl = c + static_cast<long>(l) * ldc;
    if (beta == 0.0) {
      for (int i = 0; i < m; i++) cl[i] = 0;
    } else {
      for (int i = 0; i < m; i++) cl[i] = static_cast<T>(static_cast<double>(cl[i]) * beta);
    }
  }
}

template <class T>
void CompRowMatVec(int m, int n, int /*k*/, const T& alpha, const T* val, const int* indx,
                   const int* pntr, const T* b, int ldb, T* c, int ldc) {
  const int base = pntr[0];
  for (int l = 0; l < n; l++) {
    const T* bl = b + static_cast<long>(l) * ldb;
    T* cl = c + static_cast<long>(l) * ldc;
    for (int i = 0; i < m; i++) {
      T z = cl[i];
      const int end = pntr[i + 1] - base;
      if (alpha == 1) {
        for (int p = pntr[i] - base; p < end; p++) z += val[p] * bl[indx[p] - 1];
      } else {
        for (int p = pntr[i] - base; p < end; p++) z += (alpha * bl[indx[p] - 1]) * val[p];
      }
      cl[i] = z;
    }
  }
}

template <class T>
void CompColMatVec(int /*m*/, int n, int k, const T& alpha, const T* val, const int* indx,
                   const int* pntr, const T* b, int ldb, T* c, int ldc) {
  const int base = pntr[0];
  for (int l = 0; l < n; l++) {
    const T* bl = b + static_cast<long>(l) * ldb;
    T* cl = c + static_cast<long>(l) * ldc;
    for (int i = 0; i < k; i++) {
      const int end = pntr[i + 1] - base;
      if (alpha == 1) {
        for (int p = pntr[i] - base; p < end; p++) cl[indx[p] - 1] += bl[i] * val[p];
      } else {
        for (int p = pntr[i] - base; p < end; p++) cl[indx[p] - 1] += (alpha * bl[i]) * val[p];
      }
    }
  }
}

template <class T>
void CoordMatVec(int /*m*/, int n, int /*k*/, const T& alpha, const T* val, const int* indx,
                 const int* jndx, const int& nnz, const T* b, int ldb, T* c, int ldc) {
  for (int l = 0; l < n; l++) {
    const T* bl = b + static_cast<long>(l) * ldb;
    T* cl = c + static_cast<long>(l) * ldc;
    if (alpha == 1) {
      for (int e = 0; e < nnz; e++) cl[indx[e] - 1] += bl[jndx[e] - 1] * val[e];
    } else {
      for (int e = 0; e < nnz; e++) cl[indx[e] - 1] += (alpha * bl[jndx[e] - 1]) * val[e];
    }
  }
}

}  // namespace spmm

#endif
