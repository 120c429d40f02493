// ILU(0) preconditioners on compressed-row and compressed-column storage.
// The elimination only updates entries that exist in A's pattern (fill-in is
// dropped); within a factor row (column) the indices ascend, so the searches
// are merge-like walks with cursors that never move back.
//
// The row-oriented factors are built on the caller's OpenMP team when the
// system is large enough. Every row is still split, sorted and eliminated by
// the operations of the sequential code in their order, so L and U are bit for
// bit the same whatever the number of threads; see ParallelElimination for how
// the errors stay those of the sequential order.
#include <omp.h>

#include <atomic>
#include <cfenv>
#include <iostream>
#include <memory>
#include <vector>

#include "FpTraps.h"
#include "ILUPreconditioner_double.h"
#include "ParallelRegion.h"
#include "sparse_error.h"
#include "spblas.h"
#include "team_size.h"
#include "triangular_schedule.h"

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

using sparse_detail::ShareStart;
using sparse_detail::TeamSize;

// Runs body(s) for each of `parts` shares, on a team of `parts` threads when
// there is more than one (each share on one thread, whatever team is given).
template <class Body>
void ForEachShare(int parts, Body body) {
  if (parts == 1) {
    body(0);
    return;
  }
  ParallelRegion(parts, [&] {
#pragma omp for schedule(static)
    for (int s = 0; s < parts; s++) body(s);
  });
}

// Sorts the factor line at positions begin .. end - 1 by index, carrying the
// values. Distinct indices have one ascending order, so a line that is
// already in it, or needs only its last entry moved to the front (U's rows of
// the envelope systems, whose diagonal is stored last), is put in it directly;
// any other goes through QSort, which also decides the order of repeated
// indices.
void SortLine(Factor& f, int begin, int end) {
  int* const ind = Data(f.ind);
  double* const val = Data(f.val);
  int p = begin + 1;
  while (p < end && ind[p - 1] < ind[p]) p++;
  if (p >= end) return;
  if (p == end - 1 && ind[end - 1] < ind[begin]) {
    const int lastInd = ind[end - 1];
    const double lastVal = val[end - 1];
    for (int q = end - 1; q > begin; q--) {
      ind[q] = ind[q - 1];
      val[q] = val[q - 1];
    }
    ind[begin] = lastInd;
    val[begin] = lastVal;
    return;
  }
  QSort(f.ind, f.val, begin, end - begin);
}

// Sets up the patterns of L and U from A's n = A.dim(1) lines in `parts`
// shares of consecutive lines: entry p of line i goes to L when inLower(index,
// i) holds, to U otherwise. Within each factor line the stored order is kept,
// then sorted by index. Each line is counted, split and sorted by one thread,
// and the line pointers are exact integer sums, so the factors do not depend
// on the shares.
template <class Matrix, class InLower>
void SplitPattern(const Matrix& A, InLower inLower, Factor& l, Factor& u, int parts) {
  const int n = A.dim(1);
  l.ptr.newsize(n + 1);
  u.ptr.newsize(n + 1);
  int* const lp = Data(l.ptr);
  int* const up = Data(u.ptr);

  // Each line's counts go to the pointer after it, summed within the share;
  // lBefore and uBefore then take the entries before each share.
  std::vector<int> lBefore(parts + 1, 0), uBefore(parts + 1, 0);
  ForEachShare(parts, [&](int s) {
    int ls = 0, us = 0;
    for (int i = ShareStart(n, s, parts); i < ShareStart(n, s + 1, parts); i++) {
      int lc = 0, uc = 0;
      for (int p = LineStart(A, i); p < LineStart(A, i + 1); p++) {
        if (inLower(IndexInLine(A, p), i))
          lc++;
        else
          uc++;
      }
      lp[i + 1] = ls += lc;
      up[i + 1] = us += uc;
    }
    lBefore[s + 1] = ls;
    uBefore[s + 1] = us;
  });
  for (int s = 0; s < parts; s++) {
    lBefore[s + 1] += lBefore[s];
    uBefore[s + 1] += uBefore[s];
  }
  l.nz = lBefore[parts];
  u.nz = uBefore[parts];
  l.val.newsize(l.nz);
  l.ind.newsize(l.nz);
  u.val.newsize(u.nz);
  u.ind.newsize(u.nz);
  lp[0] = 0;
  up[0] = 0;

  // Split, keeping the stored order within each line, then sort each factor
  // line by index.
  double* const lv = Data(l.val);
  int* const li = Data(l.ind);
  double* const uv = Data(u.val);
  int* const ui = Data(u.ind);
  ForEachShare(parts, [&](int s) {
    const int first = ShareStart(n, s, parts), last = ShareStart(n, s + 1, parts);
    for (int i = first; i < last; i++) {
      lp[i + 1] += lBefore[s];
      up[i + 1] += uBefore[s];
    }
    // The line before the share is another thread's: its end is lBefore[s].
    int lq = lBefore[s], uq = uBefore[s];
    for (int i = first; i < last; i++) {
      const int lStart = lq, uStart = uq;
      for (int p = LineStart(A, i); p < LineStart(A, i + 1); p++) {
        const int c = IndexInLine(A, p);
        if (inLower(c, i)) {
          lv[lq] = A.val(p);
          li[lq++] = c;
        } else {
          uv[uq] = A.val(p);
          ui[uq++] = c;
        }
      }
      SortLine(l, lStart, lq);
      SortLine(u, uStart, uq);
    }
  });
}

// Every line i of U (of n) must hold its diagonal: as its first entry when
// diagonalLast is false, as its last one otherwise.
void RequireDiagonals(const Factor& u, int n, bool diagonalLast, const char* unit) {
  for (int i = 0; i < n; i++)
    if (u.ptr(i) == u.ptr(i + 1) || u.ind(diagonalLast ? u.ptr(i + 1) - 1 : u.ptr(i)) != i)
      FailAt("no diagonal entry", unit, i);
}

// The row-wise i-k-j elimination of the row-oriented factors, row by row:
// later multipliers of row i see the updates of the earlier ones, and row i
// reads only the finished U rows k of its L entries (k < i).
struct RowElimination {
  double* lv;
  const int* lc;
  const int* lp;
  double* uv;
  const int* uc;
  const int* up;

  // Eliminates row i; false when its pivot, final now, is zero.
  bool Eliminate(int i) const {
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
    return uv[up[i]] != 0.0;
  }
};

// The elimination of the n rows on `threads` threads, in the forward
// schedule of L's pattern: a row runs once the rows of its L entries are
// done, with the operations of the sequential elimination, so every value is
// the sequential one. While one thread makes the schedule, another eliminates
// the first rows in sequential order, as many as it gets through (how many
// decides only which thread computes a row, never how); the schedule then
// skips them. (Making the schedule costs about as much as eliminating every
// row on one thread, so the leading thread often gets through most of them.)
//
// Sequentially the first row with a zero pivot is reported and nothing after
// it is computed. Here rows run out of order, so each failure is recorded and
// the lowest is reported: every row before it had only sound rows to read and
// was computed as sequentially. A row that reads a failed row is skipped and
// counts as failed (it lies after that row), so nothing divides by a zero
// pivot. The pass runs with the traps off, lest a row after the first failure
// trap where the sequential code would have stopped; should it raise an
// exception that the caller traps, the rows give no answer (-1) and the caller
// repeats the elimination in order, where the exception is raised, or a zero
// pivot reported, exactly as ever. Otherwise the result is the lowest failed
// row, or n.
int ParallelElimination(const RowElimination& rows, int n, int threads) {
  using sparse_detail::TriangularSchedule;
  // Rows the leading thread eliminates between two looks at the schedule.
  const int kLeadingStep = 64;
  std::unique_ptr<TriangularSchedule> schedule;
  std::atomic<bool> scheduled{false};
  int leading = 0;  // rows 0 .. leading - 1 are done before the schedule runs
  std::vector<unsigned char> failed(n, 0);
  int sharedFirstFailure = n;
  int sharedRaised = 0;

  ParallelRegion(threads, [&] {
    const int team = omp_get_num_threads();
    const int t = omp_get_thread_num();
    // This thread's share of the two results, merged into them at the end.
    int firstFailure = n;
    int raised = 0;
    const int traps = fegetexcept();
    const ScopedFpTraps off(0);
    auto row = [&](int i) {
      bool sound = true;
      for (int j = rows.lp[i]; j < rows.lp[i + 1] && sound; j++) sound = !failed[rows.lc[j]];
      if (sound && rows.Eliminate(i)) return;
      failed[i] = 1;
      if (i < firstFailure) firstFailure = i;
    };
    if (t == 0) {
      schedule.reset(new TriangularSchedule(n, rows.lp, rows.lc, false, team));
      scheduled.store(true, std::memory_order_release);
    } else if (t == 1) {
      int i = 0;
      while (i < n && !scheduled.load(std::memory_order_acquire)) {
        const int end = n - i > kLeadingStep ? i + kLeadingStep : n;
        for (; i < end; i++) row(i);
      }
      leading = i;
    }
#pragma omp barrier
    // Should the leading thread have got through every row, the schedule has
    // nothing left to run.
    if (leading < n) {
      schedule->Start(t);
#pragma omp barrier
      schedule->Run(t, [&](int i) {
        if (i >= leading) row(i);
      });
    }
    raised |= fetestexcept(traps);
#pragma omp critical(elimination_results)
    {
      if (firstFailure < sharedFirstFailure) sharedFirstFailure = firstFailure;
      sharedRaised |= raised;
    }
  });
  return sharedRaised ? -1 : sharedFirstFailure;
}

}  // namespace

// ---------------------------------------------------------------------------
// Row-oriented factors

CompRow_ILUPreconditioner_double::CompRow_ILUPreconditioner_double(const CompRow_Mat_double& A)
    : CompRow_ILUPreconditioner_double(A, ProcessThreads()) {}

CompRow_ILUPreconditioner_double::CompRow_ILUPreconditioner_double(const CompRow_Mat_double& A,
                                                                   ThreadCount allowed)
    : l_nz_(0), u_nz_(0), dim_{A.dim(0), A.dim(1)} {
  RequireSquare(A.dim(0), A.dim(1));
  const int n = A.dim(1);
  Factor lower{l_val_, l_colind_, l_rowptr_, l_nz_};
  Factor upper{u_val_, u_colind_, u_rowptr_, u_nz_};
  const int threads = TeamSize(allowed, n);
  SplitPattern(
      A, [](int c, int i) { return c < i; }, lower, upper, threads);
  RequireDiagonals(upper, n, false, "row");

  auto factorRows = [&] {
    return RowElimination{Data(l_val_), Data(l_colind_), Data(l_rowptr_),
                          Data(u_val_), Data(u_colind_), Data(u_rowptr_)};
  };
  if (threads > 1) {
    const int failure = ParallelElimination(factorRows(), n, threads);
    if (failure == n) return;
    if (failure >= 0) FailAt("zero pivot", "row", failure);
    // The pass raised an exception that the caller traps: the sequential
    // order, on the values of A, decides where it is raised.
    SplitPattern(
        A, [](int c, int i) { return c < i; }, lower, upper, threads);
  }
  const RowElimination rows = factorRows();
  for (int i = 0; i < n; i++)
    if (!rows.Eliminate(i)) FailAt("zero pivot", "row", i);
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
      A, [](int r, int j) { return r > j; }, lower, upper, 1);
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
