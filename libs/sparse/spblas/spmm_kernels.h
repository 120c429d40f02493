// Sparse-times-dense product kernels, written once for double and float. The
// order of accumulation is part of the contract (results are reproducible bit
// for bit): compressed rows add the entries of each row in stored order into a
// running sum that starts at C's element; compressed columns and coordinates
// scatter into C in stored order. When alpha is not 1, each term is formed as
// (alpha * element of B) * value.
#ifndef SPMM_KERNELS_H
#define SPMM_KERNELS_H

#include <cstdint>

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

// True when the n columns of B (k elements each) and of C (m elements each)
// share no memory. Only then may a kernel hold an element of C in a register
// across several terms: with B inside C it would have to see every update.
template <class T>
bool BlocksDisjoint(int m, int n, int k, const T* b, int ldb, const T* c, int ldc) {
  if (n <= 0) return true;
  const std::uintptr_t b0 = reinterpret_cast<std::uintptr_t>(b);
  const std::uintptr_t c0 = reinterpret_cast<std::uintptr_t>(c);
  const std::uintptr_t b1 = b0 + (static_cast<std::uintptr_t>(n - 1) * ldb + k) * sizeof(T);
  const std::uintptr_t c1 = c0 + (static_cast<std::uintptr_t>(n - 1) * ldc + m) * sizeof(T);
  // The one-based addressing reaches one element below each pointer.
  return b1 <= c0 - sizeof(T) || c1 <= b0 - sizeof(T);
}

// With fromZero the running sums start at +0.0 instead of C's elements, which
// is what a C cleared by beta = 0 would give them, without the clearing pass.
// Callers pass it only when B and C are disjoint (B cannot see the clearing).
template <class T>
void CompRowMatVec(int m, int n, int k, const T& alpha, const T* val, const int* indx,
                   const int* pntr, const T* b, int ldb, T* c, int ldc, bool fromZero = false) {
  const int base = pntr[0];
  const bool disjoint = BlocksDisjoint(m, n, k, b, ldb, c, ldc);
  for (int l = 0; l < n; l++) {
    const T* bl = b + static_cast<long>(l) * ldb;
    T* cl = c + static_cast<long>(l) * ldc;
    int i = 0;
    if (alpha == 1 && disjoint) {
      // Two rows side by side: each keeps its own running sum with its terms
      // in stored order, so the results are those of the row-by-row loop; the
      // second chain of additions hides the latency of the first.
      for (; i + 1 < m; i += 2) {
        const int s0 = pntr[i] - base, s1 = pntr[i + 1] - base, e1 = pntr[i + 2] - base;
        const int len0 = s1 - s0, len1 = e1 - s1;
        const int common = len0 < len1 ? len0 : len1;
        T z0 = fromZero ? T(0) : cl[i], z1 = fromZero ? T(0) : cl[i + 1];
        for (int q = 0; q < common; q++) {
          z0 += val[s0 + q] * bl[indx[s0 + q] - 1];
          z1 += val[s1 + q] * bl[indx[s1 + q] - 1];
        }
        for (int p = s0 + common; p < s1; p++) z0 += val[p] * bl[indx[p] - 1];
        for (int p = s1 + common; p < e1; p++) z1 += val[p] * bl[indx[p] - 1];
        cl[i] = z0;
        cl[i + 1] = z1;
      }
    }
    for (; i < m; i++) {
      T z = fromZero ? T(0) : cl[i];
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
void CoordMatVec(int m, int n, int k, const T& alpha, const T* val, const int* indx,
                 const int* jndx, const int& nnz, const T* b, int ldb, T* c, int ldc) {
  const bool disjoint = BlocksDisjoint(m, n, k, b, ldb, c, ldc);
  for (int l = 0; l < n; l++) {
    const T* bl = b + static_cast<long>(l) * ldb;
    T* cl = c + static_cast<long>(l) * ldc;
    if (alpha == 1 && disjoint) {
      // Maximal runs of consecutive entries of one row (the usual layout) are
      // summed in a register that starts at C's element and is stored once:
      // the same additions in the same order as c[row] += term per entry.
      // Two neighbouring runs belong to different rows, so their sums are
      // independent and are formed side by side.
      const int N = nnz;
      auto runEnd = [&](int e) {
        const int row = indx[e];
        int f = e + 1;
        while (f < N && indx[f] == row) f++;
        return f;
      };
      int e = 0;
      while (e < N) {
        const int f = runEnd(e);
        const int r1 = indx[e];
        if (f >= N) {
          T z = cl[r1 - 1];
          for (int q = e; q < f; q++) z += bl[jndx[q] - 1] * val[q];
          cl[r1 - 1] = z;
          break;
        }
        const int g = runEnd(f);
        const int r2 = indx[f];
        T z1 = cl[r1 - 1];
        T z2 = cl[r2 - 1];
        const int len1 = f - e, len2 = g - f;
        const int common = len1 < len2 ? len1 : len2;
        for (int q = 0; q < common; q++) {
          z1 += bl[jndx[e + q] - 1] * val[e + q];
          z2 += bl[jndx[f + q] - 1] * val[f + q];
        }
        for (int q = e + common; q < f; q++) z1 += bl[jndx[q] - 1] * val[q];
        for (int q = f + common; q < g; q++) z2 += bl[jndx[q] - 1] * val[q];
        cl[r1 - 1] = z1;
        cl[r2 - 1] = z2;
        e = g;
      }
    } else if (alpha == 1) {
      for (int e = 0; e < nnz; e++) cl[indx[e] - 1] += bl[jndx[e] - 1] * val[e];
    } else {
      for (int e = 0; e < nnz; e++) cl[indx[e] - 1] += (alpha * bl[jndx[e] - 1]) * val[e];
    }
  }
}

// ---- the bodies of the entry points -----------------------------------------

inline bool Transposed(int transa) { return transa == 1 || transa == 2; }

// Checks the descriptor and scales C by beta; false when alpha == 0 leaves
// nothing more to do.
template <class T>
bool Prologue(int m, int n, const T& alpha, const int descra[], const T& beta, T* c, int ldc) {
  if (descra[0] != 0) SpblasFail("Must have general matrix");
  ScaleRectangularArray<T>(m, n, c, ldc, beta);
  return alpha != 0;
}

// C := beta*C + alpha*op(A)*B for A in compressed rows (storedAsRows) or
// compressed columns: the compressed rows of A are the compressed columns of A^T.
template <class T>
void CompressedProduct(bool storedAsRows, int transa, int m, int n, int k, const T& alpha,
                       const int descra[], const T* val, const int* indx, const int* pntr,
                       const T* b, int ldb, const T& beta, T* c, int ldc) {
  if (!Prologue<T>(m, n, alpha, descra, beta, c, ldc)) return;
  if (storedAsRows != Transposed(transa))
    CompRowMatVec<T>(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
  else
    CompColMatVec<T>(m, n, k, alpha, val, indx, pntr, b, ldb, c, ldc);
}

// The same for A in coordinates; transposing a coordinate matrix exchanges the
// row and column arrays.
template <class T>
void CoordProduct(int transa, int m, int n, int k, const T& alpha, const int descra[], const T* val,
                  const int* indx, const int* jndx, int nnz, const T* b, int ldb, const T& beta,
                  T* c, int ldc) {
  if (!Prologue<T>(m, n, alpha, descra, beta, c, ldc)) return;
  if (Transposed(transa))
    CoordMatVec<T>(m, n, k, alpha, val, jndx, indx, nnz, b, ldb, c, ldc);
  else
    CoordMatVec<T>(m, n, k, alpha, val, indx, jndx, nnz, b, ldb, c, ldc);
}

}  // namespace spmm

#endif
