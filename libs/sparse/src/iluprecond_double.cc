// ILU(0) preconditioners on compressed-row and compressed-column storage.
// The elimination only updates entries that exist in A's pattern (fill-in is
// dropped); within a factor row (column) the indices ascend, so the searches
// are merge-like walks with cursors that never move back.
#include <iostream>

#include "ILUPreconditioner_double.h"
#include "sparse_error.h"
#include "spblas.h"

using sparse_detail::AdvancedByOne;
using sparse_detail::Data;

namespace {

[[noreturn]] void FailAt(const char* what, const char* unit, int i) {
  std::cerr << "Error in ILU -- " << what << " in " << unit << " " << i << "."
            << "\n";
  exit(1);
}

void RequireSquare(int rows, int cols) {
  if (rows != cols) sparse_detail::Fail("Error in ILU -- matrix is not square.");
}

void RequireOrder(const MV_Vector_double& x, int n) {
  if (x.size() != n) sparse_detail::Fail("Error in ILU solve -- incompatible dimensions.");
}

// Descriptors of the two factors for the triangular kernels: L unit lower, U
// upper with its diagonal stored.
const int kLower[3] = {0, 1, 1};
const int kUpper[3] = {0, 2, 0};

// How the pattern set-up reads the compressed lines (rows or columns) of A: line
// i holds positions LineStart(A, i) .. LineStart(A, i + 1) - 1, and entry p has
// the index IndexInLine(A, p) within its line.
int LineStart(const CompRow_Mat_double& A, int i) { return A.row_ptr(i); }
int LineStart(const CompCol_Mat_double& A, int j) { return A.col_ptr(j); }
int IndexInLine(const CompRow_Mat_double& A, int p) { return A.col_ind(p); }
int IndexInLine(const CompCol_Mat_double& A, int p) { return A.row_ind(p); }

// One factor in compressed storage, in the orientation of A.
struct Factor {
  MV_Vector_double& val;
  MV_Vector_int& ind;  // index of each entry within its line
  MV_Vector_int& ptr;  // line pointers
  int& nz;
};

// Sets up the patterns of L and U from A's n = A.dim(1) lines: entry p of line
// i goes to L when inLower(index, i) holds, to U otherwise. Within each factor
// line the stored order is kept, then sorted by index.
template <class Matrix, class InLower>
void SplitPattern(const Matrix& A, InLower inLower, Factor& l, Factor& u) {
  const int n = A.dim(1);

  // Count and size.
  for (int i = 0; i < n; i++) {
    for (int p = LineStart(A, i); p < LineStart(A, i + 1); p++) {
      if (inLower(IndexInLine(A, p), i))
        l.nz++;
      else
        u.nz++;
    }
  }
  l.val.newsize(l.nz);
  l.ind.newsize(l.nz);
  u.val.newsize(u.nz);
  u.ind.newsize(u.nz);
  l.ptr.newsize(n + 1);
  u.ptr.newsize(n + 1);

  // Split, keeping the stored order within each line.
  l.ptr(0) = 0;
  u.ptr(0) = 0;
  int lq = 0, uq = 0;
  for (int i = 0; i < n; i++) {
    for (int p = LineStart(A, i); p < LineStart(A, i + 1); p++) {
      const int c = IndexInLine(A, p);
      if (inLower(c, i)) {
        l.val(lq) = A.val(p);
        l.ind(lq++) = c;
      } else {
        u.val(uq) = A.val(p);
        u.ind(uq++) = c;
      }
    }
    l.ptr(i + 1) = lq;
    u.ptr(i + 1) = uq;
  }

  // Sort each factor line by index.
  for (int i = 0; i < n; i++) {
    QSort(l.ind, l.val, l.ptr(i), l.ptr(i + 1) - l.ptr(i));
    QSort(u.ind, u.val, u.ptr(i), u.ptr(i + 1) - u.ptr(i));
  }
}

// Every line i of U (of n) must hold its diagonal: as its first entry when
// diagonalLast is false, as its last one otherwise.
void RequireDiagonals(const Factor& u, int n, bool diagonalLast, const char* unit) {
  for (int i = 0; i < n; i++)
    if (u.ptr(i) == u.ptr(i + 1) || u.ind(diagonalLast ? u.ptr(i + 1) - 1 : u.ptr(i)) != i)
      FailAt("no diagonal entry", unit, i);
}

}  // namespace

// ---------------------------------------------------------------------------
// Row-oriented factors

CompRow_ILUPreconditioner_double::CompRow_ILUPreconditioner_double(const CompRow_Mat_double& A)
    : l_nz_(0), u_nz_(0), dim_{A.dim(0), A.dim(1)} {
  RequireSquare(A.dim(0), A.dim(1));
  const int n = A.dim(1);
  Factor lower{l_val_, l_colind_, l_rowptr_, l_nz_};
  Factor upper{u_val_, u_colind_, u_rowptr_, u_nz_};
  SplitPattern(
      A, [](int c, int i) { return c < i; }, lower, upper);
  RequireDiagonals(upper, n, false, "row");

  double* lv = Data(l_val_);
  const int* lc = Data(l_colind_);
  const int* lp = Data(l_rowptr_);
  double* uv = Data(u_val_);
  const int* uc = Data(u_colind_);
  const int* up = Data(u_rowptr_);

  // Row-wise i-k-j elimination: later multipliers of row i see the updates of
  // the earlier ones. A row's pivot is final once the row is done, and it is
  // tested then, before any later row divides by it.
  if (n > 0 && uv[up[0]] == 0.0) FailAt("zero pivot", "row", 0);
  for (int i = 1; i < n; i++) {
    const int lEnd = lp[i + 1];
    const int uEnd = up[i + 1];
    for (int j = lp[i]; j < lEnd; j++) {
      const int k = lc[j];
      const double multiplier = lv[j] / uv[up[k]];
      lv[j] = multiplier;
      int lCursor = j + 1;
      int uCursor = up[i];
      for (int p = up[k] + 1; p < up[k + 1]; p++) {
        const int c = uc[p];
        if (c < i) {
          while (lCursor < lEnd && lc[lCursor] < c) lCursor++;
          if (lCursor < lEnd && lc[lCursor] == c) lv[lCursor] -= multiplier * uv[p];
        } else {
          while (uCursor < uEnd && uc[uCursor] < c) uCursor++;
          if (uCursor < uEnd && uc[uCursor] == c) uv[uCursor] -= multiplier * uv[p];
        }
      }
    }
    if (uv[up[i]] == 0.0) FailAt("zero pivot", "row", i);
  }
}

MV_Vector_double CompRow_ILUPreconditioner_double::solve(const MV_Vector_double& x) const {
  RequireOrder(x, dim_[1]);
  MV_Vector_double y(x.size());
  solve(x, y);
  return y;
}

void CompRow_ILUPreconditioner_double::solve(const MV_Vector_double& x, MV_Vector_double& y) const {
  const int M = x.size();
  RequireOrder(x, dim_[1]);
  RequireOrder(y, dim_[1]);
  double* work = nullptr;  // accepted and never read by the kernels
  // y = L^-1 x by forward substitution, then y = U^-1 y in place.
  dcsrsm_(0, M, 1, 1, nullptr, 1.0, kLower, Data(l_val_), Data(l_colind_), Data(l_rowptr_), Data(x),
          M, 0.0, AdvancedByOne(Data(y)), M, work, M);
  dcsrsm_(0, M, 1, 1, nullptr, 1.0, kUpper, Data(u_val_), Data(u_colind_), Data(u_rowptr_), Data(y),
          M, 0.0, AdvancedByOne(Data(y)), M, work, M);
}

MV_Vector_double CompRow_ILUPreconditioner_double::trans_solve(const MV_Vector_double& x) const {
  const int M = x.size();
  RequireOrder(x, dim_[1]);
  MV_Vector_double y(M);
  MV_Vector_double work(M);
  // (LU)^T y = x: y = U^-T x, then y = L^-T y in place.
  dcsrsm_(1, M, 1, 1, nullptr, 1.0, kUpper, Data(u_val_), Data(u_colind_), Data(u_rowptr_), Data(x),
          M, 0.0, AdvancedByOne(Data(y)), M, Data(work), M);
  dcsrsm_(1, M, 1, 1, nullptr, 1.0, kLower, Data(l_val_), Data(l_colind_), Data(l_rowptr_), Data(y),
          M, 0.0, AdvancedByOne(Data(y)), M, Data(work), M);
  return y;
}

// ---------------------------------------------------------------------------
// Column-oriented factors

CompCol_ILUPreconditioner_double::CompCol_ILUPreconditioner_double(const CompCol_Mat_double& A)
    : l_nz_(0), u_nz_(0), dim_{A.dim(0), A.dim(1)} {
  RequireSquare(A.dim(0), A.dim(1));
  const int n = A.dim(1);
  Factor lower{l_val_, l_rowind_, l_colptr_, l_nz_};
  Factor upper{u_val_, u_rowind_, u_colptr_, u_nz_};
  SplitPattern(
      A, [](int r, int j) { return r > j; }, lower, upper);
  RequireDiagonals(upper, n, true, "column");

  double* lv = Data(l_val_);
  const int* lr = Data(l_rowind_);
  const int* lp = Data(l_colptr_);
  double* uv = Data(u_val_);
  const int* ur = Data(u_rowind_);
  const int* up = Data(u_colptr_);

  // Left-looking elimination: column i of L is scaled by its pivot, then
  // column j = i + 1 receives the updates of every earlier column r that holds
  // an entry U(r, j). Updates of rows h > j land in L's column j, those of
  // rows h <= j (the diagonal included, the last entry of U's column j) in U's
  // column j. A column's pivot is final once the previous step is done, and it
  // is tested before anything divides by it.
  for (int i = 0; i + 1 < n; i++) {
    const double pivot = uv[up[i + 1] - 1];
    if (pivot == 0.0) FailAt("zero pivot", "column", i);
    for (int p = lp[i]; p < lp[i + 1]; p++) lv[p] /= pivot;

    const int j = i + 1;
    const int lEnd = lp[j + 1];
    const int uEnd = up[j + 1];
    for (int q = up[j]; q < uEnd - 1; q++) {
      const int r = ur[q];
      const double u = uv[q];
      int lCursor = lp[j];
      int uCursor = q + 1;
      for (int s = lp[r]; s < lp[r + 1]; s++) {
        const int h = lr[s];
        if (h > j) {
          while (lCursor < lEnd && lr[lCursor] < h) lCursor++;
          if (lCursor < lEnd && lr[lCursor] == h) lv[lCursor] -= u * lv[s];
        } else {
          while (uCursor < uEnd && ur[uCursor] < h) uCursor++;
          if (uCursor < uEnd && ur[uCursor] == h) uv[uCursor] -= u * lv[s];
        }
      }
    }
  }
  if (n > 0 && uv[up[n] - 1] == 0.0) FailAt("zero pivot", "column", n - 1);
}

MV_Vector_double CompCol_ILUPreconditioner_double::solve(const MV_Vector_double& x) const {
  const int M = x.size();
  RequireOrder(x, dim_[1]);
  MV_Vector_double y(M);
  MV_Vector_double work(M);
  dcscsm_(0, M, 1, 1, nullptr, 1.0, kLower, Data(l_val_), Data(l_rowind_), Data(l_colptr_), Data(x),
          M, 0.0, AdvancedByOne(Data(y)), M, Data(work), M);
  dcscsm_(0, M, 1, 1, nullptr, 1.0, kUpper, Data(u_val_), Data(u_rowind_), Data(u_colptr_), Data(y),
          M, 0.0, AdvancedByOne(Data(y)), M, Data(work), M);
  return y;
}

MV_Vector_double CompCol_ILUPreconditioner_double::trans_solve(const MV_Vector_double& x) const {
  const int M = x.size();
  RequireOrder(x, dim_[1]);
  MV_Vector_double y(M);
  MV_Vector_double work(M);
  dcscsm_(1, M, 1, 1, nullptr, 1.0, kUpper, Data(u_val_), Data(u_rowind_), Data(u_colptr_), Data(x),
          M, 0.0, AdvancedByOne(Data(y)), M, Data(work), M);
  dcscsm_(1, M, 1, 1, nullptr, 1.0, kLower, Data(l_val_), Data(l_rowind_), Data(l_colptr_), Data(y),
          M, 0.0, AdvancedByOne(Data(y)), M, Data(work), M);
  return y;
}
