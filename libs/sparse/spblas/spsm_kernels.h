// Sparse triangular-solve kernels, written once for double and float.
// Addressing with beta0 = pntr[0]: the positions of compressed vector i are
// pntr[i] - beta0 .. pntr[i+1] - beta0 - 1; the solution element of row i is
// c[beta0 + i - 1]; an index value t addresses c[t - 1]; the right-hand element
// of row i is b[i]. So zero-based callers pass c advanced by one element and the
// element of a row and the element an index naming that row addresses coincide.
// b may be the solution's own storage (b == c + beta0 - 1): the solve is then
// done in place, every right-hand element being read before it is overwritten.
//
// The diagonal, where stored, is found by position (sorted storage puts it last
// in a lower row, first in an upper row, and the reverse for columns). A Diag
// kernel refuses an empty row or column and a zero diagonal with a message
// instead of reading outside the arrays or dividing by zero.
//
// alpha other than 1 solves op(T) * C = alpha * B: the right-hand element is
// scaled before it is used; alpha = 1 takes it as it is.
#ifndef SPSM_KERNELS_H
#define SPSM_KERNELS_H

#include <cstdint>

#include "spblas_error.h"

namespace spsm {

template <class T>
inline bool InPlace(const T* bl, const T* cl, int beta0) {
  return reinterpret_cast<std::uintptr_t>(bl) ==
         reinterpret_cast<std::uintptr_t>(cl) + static_cast<std::intptr_t>(beta0 - 1) * sizeof(T);
}

template <class T>
inline T Rhs(const T& alpha, T bi) {
  return alpha == 1 ? bi : alpha * bi;
}

template <class T>
inline void CheckPrologue(int unitd) {
  if (unitd != 1) SpblasFail("unitd != 1 not implemented");
}

// Copies (alpha times) B into the solution block unless the solve is in place.
template <class T>
void CopyRectangularArray(int m, const T& alpha, const T* bl, T* cl, int beta0) {
  T* sol = cl + beta0 - 1;
  if (InPlace(bl, cl, beta0)) {
    if (alpha != 1)
      for (int i = 0; i < m; i++) sol[i] = alpha * sol[i];
    return;
  }
  for (int i = 0; i < m; i++) sol[i] = Rhs(alpha, bl[i]);
}

// ---- row-oriented kernels: each row's result from a running sum z -----------

template <class T, bool Lower, bool Unit>
void CompRowSolve(int m, int n, int unitd, const T* /*dv*/, T alpha, const T* val, const int* indx,
                  const int* pntr, const T* b, int ldb, T* c, int ldc) {
  CheckPrologue<T>(unitd);
  if (alpha == 0) return;
  const int beta0 = pntr[0];
  for (int l = 0; l < n; l++) {
    const T* bl = b + static_cast<long>(l) * ldb;
    T* cl = c + static_cast<long>(l) * ldc;
    T* sol = cl + beta0 - 1;  // solution element of row i is sol[i]
    // The row solved just before (i - 1 going down, i + 1 going up) is kept in
    // a register: in sorted storage it is the last entry of a lower row and the
    // first off-diagonal entry of an upper row, and reading it back from
    // memory would put a store-to-load round trip on the critical path of
    // every row. The value, and so every bit of the result, is the same.
    T prev = 0;
    int prevIndex = -1;  // index value naming the previous row; none yet
    for (int step = 0; step < m; step++) {
      const int i = Lower ? step : m - 1 - step;
      int s = pntr[i] - beta0;
      int e = pntr[i + 1] - beta0;
      T d = 1;
      if (!Unit) {
        if (s >= e) SpblasFailDiagonal(i);
        if (Lower) {
          d = val[--e];
        } else {
          d = val[s++];
        }
        if (d == 0) SpblasFailDiagonal(i);
      }
      T z = 0.0;
      if (Lower) {
        const bool lastIsPrev = e > s && indx[e - 1] == prevIndex;
        const int memEnd = lastIsPrev ? e - 1 : e;
        for (int p = s; p < memEnd; p++) z += val[p] * cl[indx[p] - 1];
        if (lastIsPrev) z += val[e - 1] * prev;
      } else {
        int p = s;
        if (p < e && indx[p] == prevIndex) {
          z += val[p] * prev;
          p++;
        }
        for (; p < e; p++) z += val[p] * cl[indx[p] - 1];
      }
      const T r = Rhs(alpha, bl[i]) - z;
      const T y = Unit ? r : r / d;
      sol[i] = y;
      prev = y;
      prevIndex = beta0 + i;
    }
  }
}

// ---- column-oriented kernels: each solved element is scattered down/up -------

template <class T, bool Lower, bool Unit>
void CompColSolve(int m, int n, int unitd, const T* /*dv*/, T alpha, const T* val, const int* indx,
                  const int* pntr, const T* b, int ldb, T* c, int ldc) {
  CheckPrologue<T>(unitd);
  if (alpha == 0) return;
  const int beta0 = pntr[0];
  for (int l = 0; l < n; l++) {
    const T* bl = b + static_cast<long>(l) * ldb;
    T* cl = c + static_cast<long>(l) * ldc;
    T* sol = cl + beta0 - 1;
    CopyRectangularArray<T>(m, alpha, bl, cl, beta0);
    for (int step = 0; step < m; step++) {
      const int i = Lower ? step : m - 1 - step;
      int s = pntr[i] - beta0;
      int e = pntr[i + 1] - beta0;
      T t = sol[i];
      if (!Unit) {
        if (s >= e) SpblasFailDiagonal(i);
        const T d = Lower ? val[s++] : val[--e];
        if (d == 0) SpblasFailDiagonal(i);
        t = t / d;
        sol[i] = t;
      }
      for (int p = s; p < e; p++) cl[indx[p] - 1] -= t * val[p];
    }
  }
}

// Checks of the entry points, in their fixed order.
template <class T>
void CheckEntry(int transa, const int descra[], const T& beta) {
  if (descra[0] != 0) SpblasFail("Must have general matrix");
  if (!(beta == 0)) SpblasFail("beta != 0 not implemented");
  if (transa != 0 && transa != 1 && transa != 2) SpblasFail("Bad transa");
  if (descra[1] != 1 && descra[1] != 2) SpblasFail("Bad descra[1]");
  if (descra[2] != 0 && descra[2] != 1) SpblasFail("Bad descra[2]");
}

template <class T>
using Kernel = void (*)(int, int, int, const T*, T, const T*, const int*, const int*, const T*, int,
                        T*, int);

// The kernel for the orientation in which it reads the stored arrays, the
// triangle (lower) and the diagonal (unit).
template <class T>
Kernel<T> Choose(bool rowKernels, bool lower, bool unit) {
  if (rowKernels) {
    if (lower) return unit ? CompRowSolve<T, true, true> : CompRowSolve<T, true, false>;
    return unit ? CompRowSolve<T, false, true> : CompRowSolve<T, false, false>;
  }
  if (lower) return unit ? CompColSolve<T, true, true> : CompColSolve<T, true, false>;
  return unit ? CompColSolve<T, false, true> : CompColSolve<T, false, false>;
}

// The body of the entry points, after their checks: lower is descra[1] == 1,
// unit is descra[2] == 1. A transposed solve reuses the other orientation: the
// compressed rows of T are the compressed columns of T^T, and a lower triangle
// of T is an upper one of T^T.
template <class T>
void Solve(bool storedAsRows, int transa, int m, int n, int unitd, const T dv[], const T& alpha,
           const int descra[], const T val[], const int indx[], const int pntr[], const T b[],
           int ldb, const T& beta, T c[], int ldc) {
  CheckEntry<T>(transa, descra, beta);
  const bool transposed = transa != 0;
  const bool lower = (descra[1] == 1) != transposed;
  const bool unit = descra[2] == 1;
  Choose<T>(storedAsRows != transposed, lower, unit)(m, n, unitd, dv, alpha, val, indx, pntr, b,
                                                     ldb, c, ldc);
}

}  // namespace spsm

#endif
