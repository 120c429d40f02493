// Conjugate gradient for a coordinate or compressed-row matrix with the
// compressed-row ILU(0) preconditioner. Step for step the template of CG.h:
// every element of every vector is computed by the same operations in the same
// order, and each reduction adds its terms one at a time in ascending index
// order, so the results agree bit for bit. The first iteration goes through the
// class operations, which report mismatched sizes exactly as the template
// would; after it all sizes are known to agree and the later iterations work in
// place.
//
// With more than one thread the iterations after the first run in one parallel
// region (see ParallelCG below); every element is still computed by the same
// operations in the same order, so the iterates are bit for bit those of one
// thread, whatever the number of threads.
#include <omp.h>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "CG.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "ILUPreconditioner_double.h"
#include "ParallelRegion.h"
#include "row_patterns.h"
#include "spblas.h"
#include "team_size.h"
#include "team_waits.h"
#include "triangular_schedule.h"

namespace {

// q := A p for q holding 0.0 everywhere, as a fresh product vector would.
void CoordProductInto(const Coord_Mat_double& A, const MV_Vector_double& p, MV_Vector_double& q) {
  const int rows = A.dim(0), cols = A.dim(1), nz = A.NumNonzeros();
  if (nz == 0) return;
  const int descra[3] = {0, 0, 0};
  dcoomm_(0, rows, 1, cols, 1.0, descra, &A.val(0), &A.row_ind(0), &A.col_ind(0), nz, &p(0) + 1,
          cols, 1.0, &q(0) + 1, rows, nullptr, rows);
}

// Row k of the forward substitution with the unit lower factor, exactly as the
// triangular kernel computes it: a sum that starts at 0.0 and adds value times
// solution in stored (ascending column) order, then b_k minus the sum. The
// previous row's solution comes from a register when it is the row's last
// entry, as in the kernel.
struct LowerFactor {
  const double* val;
  const int* col;
  const int* ptr;
  explicit LowerFactor(const CompRow_ILUPreconditioner_double& M)
      : val(M.l_val().size() ? &M.l_val()(0) : nullptr),
        col(M.l_colind().size() ? &M.l_colind()(0) : nullptr),
        ptr(&M.l_rowptr()(0)) {}
  double Row(int k, double bk, MV_Vector_double& y, double prev) const {
    const int s = ptr[k], e = ptr[k + 1];
    const bool lastIsPrev = e > s && col[e - 1] == k - 1;
    const int memEnd = lastIsPrev ? e - 1 : e;
    double z = 0.0;
    for (int p = s; p < memEnd; p++) z += val[p] * y(col[p]);
    if (lastIsPrev) z += val[e - 1] * prev;
    const double yk = bk - z;
    y(k) = yk;
    return yk;
  }
};

// z := U^-1 z through the triangular kernel, in place.
void SolveUpperInPlace(const CompRow_ILUPreconditioner_double& M, MV_Vector_double& z) {
  const int n = z.size();
  if (n == 0) return;
  const int upper[3] = {0, 2, 0};
  dcsrsm_(0, n, 1, 1, nullptr, 1.0, upper, &M.u_val()(0), &M.u_colind()(0), &M.u_rowptr()(0), &z(0),
          n, 0.0, &z(0) + 1, n, nullptr, n);
}

using sparse_detail::TeamSize;

// How many rows ahead the parallel triangular solves ask for the rows they
// solve next. A thread runs a line's rows in chunks of about a hundred, other
// lines' chunks in between: too short a run for the processor to find the
// stream by itself before it ends, so every chunk would start with its reads
// from memory. Asked for early, the vector elements and the factor's values of
// a row are in cache when it is reached (a line's next chunk follows on from
// where this one ends, so the rows asked for are mostly the thread's own next ones).
constexpr int kRowsAhead = 32;

// The rows of A as the parallel product reads them: row k's terms are
// val[start[k] - base .. start[k + 1] - base - 1] at the columns col[...], in
// stored order. Without start, A is a coordinate matrix whose rows are not
// contiguous, and one thread forms the product through the kernel.
struct ProductRows {
  const int* start = nullptr;
  int base = 0;
  const int* col = nullptr;
  const double* val = nullptr;
  const Coord_Mat_double* scattered = nullptr;
};

// What a solve on a team needs besides the vectors: the schedules of its
// triangular solves, and the columns of A and of the factors by row pattern
// (a coordinate matrix has none, its product is formed by the kernel; nor
// have rows numbered from 1).
struct SolveSetup {
  std::unique_ptr<sparse_detail::TriangularSchedule> lower, upper;
  std::unique_ptr<sparse_detail::RowPatterns> aRows, lRows, uRows;
};

// The set-up for a team of `threads`, five independent parts each a pass over
// a pattern, made by the other threads of a team while the calling thread runs
// first(). A failure (out of memory, or first()'s own) is raised once all have
// returned: first()'s if it failed, else that of the earliest part.
template <class First>
SolveSetup MakeSetupBeside(const ProductRows& A, const CompRow_ILUPreconditioner_double& M, int n,
                           int threads, First first) {
  using sparse_detail::RowPatterns;
  using sparse_detail::TriangularSchedule;
  const int* const lc = M.l_colind().size() ? &M.l_colind()(0) : nullptr;
  const int* const lp = &M.l_rowptr()(0);
  const int* const uc = &M.u_colind()(0);
  const int* const up = &M.u_rowptr()(0);
  SolveSetup s;
  const int parts = 6;
  std::exception_ptr failure[parts];
  // Part 0 goes to thread 0, the calling thread.
  ParallelRegion(threads < parts ? threads : parts, [&] {
#pragma omp for schedule(static, 1)
    for (int part = 0; part < parts; part++) {
      try {
        if (part == 0) first();
        if (part == 1) s.lower.reset(new TriangularSchedule(n, lp, lc, false, threads));
        if (part == 2) s.upper.reset(new TriangularSchedule(n, up, uc, true, threads));
        if (part == 3)
          s.aRows.reset(new RowPatterns(A.start && A.base == 0 ? n : 0, A.start, A.col));
        if (part == 4) s.lRows.reset(new RowPatterns(n, lp, lc));
        if (part == 5) s.uRows.reset(new RowPatterns(n, up, uc));
      } catch (...) {
        failure[part] = std::current_exception();
      }
    }
  });
  for (const std::exception_ptr& f : failure)
    if (f) std::rethrow_exception(f);
  return s;
}

// The iterations of the specialisations below on `threads` threads of one
// parallel region, entered after iteration 1 has gone through the class
// operations up to p.q. Each iteration:
//   p = z + beta p                      pieces of rows
//   q = A p  ||  p.q                    pieces of rows; a row's terms in stored
//                                       order (coordinates sorted by row); p.q
//                                       on one thread, ascending, following the
//                                       pieces as they are done
//   r -= alpha q, z = L^-1 r            one pass in the forward schedule
//   z = U^-1 z                          backward schedule
//   r.r and the next r.z  ||  x += alpha p
// The pieces, and the groups of the triangular solves, go in ascending order
// to whichever thread is free next; the sums go to the first thread that gets
// there. The two sums of the last step are formed by one thread in a single
// ascending pass while the other threads update x; they are the reductions of
// the single-threaded code in its order. The next r.z is formed before the
// convergence test instead of after it, which changes nothing but when it is
// computed; after the last permitted iteration it is not formed at all. The
// threads wait for each other through TeamBarrier, which gives the core back
// after a brief spin.
int ParallelCG(const ProductRows& A, const CompRow_ILUPreconditioner_double& M, SolveSetup& setup,
               MV_Vector_double& x, MV_Vector_double& r, MV_Vector_double& z, MV_Vector_double& p,
               MV_Vector_double& q, double rho, double pq, double normb, double resid, int threads,
               int& max_iter, double& tol, const std::function<void()>* beforeIteration) {
  using sparse_detail::DelayIfSlow;
  using sparse_detail::PieceCounter;
  using sparse_detail::RowColumns;
  using sparse_detail::RowPatterns;
  using sparse_detail::TeamBarrier;
  using sparse_detail::TriangularSchedule;
  const int n = r.size();
  double* const xv = &x(0);
  double* const rv = &r(0);
  double* const zv = &z(0);
  double* const pv = &p(0);
  double* const qv = &q(0);
  const double* const av = A.val;
  const int* const as = A.start;
  const int ab = A.base;
  const double* const lv = M.l_val().size() ? &M.l_val()(0) : nullptr;
  const int* const lc = M.l_colind().size() ? &M.l_colind()(0) : nullptr;
  const int* const lp = &M.l_rowptr()(0);
  const double* const uv = &M.u_val()(0);
  const int* const uc = &M.u_colind()(0);
  const int* const up = &M.u_rowptr()(0);
  const int maxIterations = max_iter;
  const double tolerance = tol;

  // Results of the single-thread steps, read by all after the barrier that follows.
  double pqShared = pq, rrShared = 0.0, rzShared = 0.0;
  int result = 1, iterations = 0;
  // What the caller's call between iterations threw, on thread 0; all stop after the barrier.
  std::exception_ptr stopped;
  bool stopShared = false;
  double finalResid = resid;
  std::unique_ptr<TriangularSchedule>& lower = setup.lower;
  std::unique_ptr<TriangularSchedule>& upper = setup.upper;
  const RowPatterns* const aRows = setup.aRows.get();
  const RowPatterns* const lRows = setup.lRows.get();
  const RowPatterns* const uRows = setup.uRows.get();
  const sparse_detail::RowPieces rowPieces(n, threads);
  const int pieces = rowPieces.count;
  // The iteration that has last formed each piece of the product.
  std::unique_ptr<sparse_detail::Progress[]> productDone(new sparse_detail::Progress[pieces]);
  // Hands out the pieces, and each single-thread step to the first thread to
  // ask for it (a pass of one piece).
  PieceCounter pieceCounter;
  std::unique_ptr<TeamBarrier> barrier;

  ParallelRegion(threads, [&] {
    const int t = omp_get_thread_num();
#pragma omp single
    {
      const int given = omp_get_num_threads();
      if (given != threads) {
        lower.reset(new TriangularSchedule(n, lp, lc, false, given));
        upper.reset(new TriangularSchedule(n, up, uc, true, given));
      }
      barrier.reset(new TeamBarrier(given));
    }
    TeamBarrier& wait = *barrier;
    int pass = 0;
    // Runs body(first, end) on each piece of rows this thread is handed in a new pass.
    auto forPieces = [&](auto body) {
      pieceCounter.Begin(pass);
      for (int k = pieceCounter.Next(pass, pieces); k < pieces;
           k = pieceCounter.Next(pass, pieces)) {
        body(rowPieces.First(k), rowPieces.End(k));
        DelayIfSlow(t);
      }
    };
    // Whether this thread is the first to ask in a new pass (one claim).
    auto claimOnce = [&] {
      pieceCounter.Begin(pass);
      return pieceCounter.Next(pass, 1) == 0;
    };
    double rhoNow = rho, rhoPrev = 0.0, residNow = resid;
    for (int i = 1;; i++) {
      if (i > 1) {
        if (rhoPrev == 0.0) break;  // breakdown: beta would divide by zero
        const double beta = rhoNow / rhoPrev;
        forPieces([&](int first, int end) {
          for (int k = first; k < end; k++) pv[k] = zv[k] + pv[k] * beta;
        });
        wait.Wait();
        // q = A p by pieces; p.q follows on the first thread to get here, piece by piece in
        // ascending order as the pieces are done, computing pieces itself while the next one
        // to add is not done. Each piece publishes the iteration that has done it.
        const bool sums = claimOnce();
        pieceCounter.Begin(pass);
        auto product = [&](int piece) {
          const int first = rowPieces.First(piece), end = rowPieces.End(piece);
          if (as) {
            for (int k = first; k < end; k++) {
              double sum = 0.0;
              const int rowFirst = as[k] - ab, rowEnd = as[k + 1] - ab;
              const RowColumns col = aRows->Row(k, rowFirst);
              for (int e = rowFirst; e < rowEnd; e++) sum += pv[col[e]] * av[e];
              qv[k] = sum;
            }
          } else if (piece == 0) {
            // Rows out of order: the kernel forms the whole product at once.
            for (int k = 0; k < n; k++) qv[k] = 0.0;
            CoordProductInto(*A.scattered, p, q);
          }
          DelayIfSlow(t);
          productDone[piece].Publish(i);
        };
        const int productPieces = as ? pieces : 1;
        if (sums) {
          double sum = 0.0;
          for (int piece = 0; piece < productPieces; piece++) {
            while (productDone[piece].Peek() < i) {
              const int other = pieceCounter.Next(pass, productPieces);
              if (other < productPieces)
                product(other);
              else
                productDone[piece].WaitUntilAtLeast(i);
            }
            const int first = as ? rowPieces.First(piece) : 0;
            const int end = as ? rowPieces.End(piece) : n;
            for (int k = first; k < end; k++) sum += pv[k] * qv[k];
          }
          pqShared = sum;
        } else {
          for (int piece = pieceCounter.Next(pass, productPieces); piece < productPieces;
               piece = pieceCounter.Next(pass, productPieces))
            product(piece);
        }
        wait.Wait();
      }
      const double pqNow = pqShared;
      if (pqNow == 0.0) break;  // breakdown: alpha would divide by zero
      const double alpha = rhoNow / pqNow;
      const bool last = i >= maxIterations;

      if (t < lower->Threads()) {
        lower->Start(t);
        upper->Start(t);
      }
      wait.Wait();
      // Row k of the forward substitution needs only r(k) and earlier rows of z. In a run of
      // rows, the row before comes from a register when it is the row's last entry (the value
      // in memory, read at the run's first row, is the same).
      lower->RunSpans(t, [&](int first, int end) {
        double prev = 0.0;
        for (int k = first; k < end; k++) {
          if (k + kRowsAhead < n) {
            const int a = k + kRowsAhead;
            __builtin_prefetch(rv + a);
            __builtin_prefetch(qv + a);
            __builtin_prefetch(zv + a);
            if (lv) __builtin_prefetch(lv + lp[a]);
          }
          const double rk = rv[k] - qv[k] * alpha;
          rv[k] = rk;
          const int rowFirst = lp[k], rowEnd = lp[k + 1];
          const RowColumns col = lRows->Row(k, rowFirst);
          const bool lastIsPrev = rowEnd > rowFirst && col[rowEnd - 1] == k - 1;
          const int fromMemoryEnd = lastIsPrev ? rowEnd - 1 : rowEnd;
          double sum = 0.0;
          for (int e = rowFirst; e < fromMemoryEnd; e++) sum += lv[e] * zv[col[e]];
          if (lastIsPrev) sum += lv[rowEnd - 1] * (k == first ? zv[k - 1] : prev);
          prev = rk - sum;
          zv[k] = prev;
        }
      });
      wait.Wait();
      if (!last) {
        // In place: U's first entry in a row is its diagonal. A run goes down from its last
        // row, the row after from a register when it is the first entry after the diagonal.
        upper->RunSpans(t, [&](int first, int end) {
          const int top = n - 1 - first, bottom = n - end;
          double prev = 0.0;
          for (int k = top; k >= bottom; k--) {
            if (k >= kRowsAhead) {
              const int a = k - kRowsAhead;
              __builtin_prefetch(zv + a);
              __builtin_prefetch(uv + up[a]);
            }
            const int diagonal = up[k], rowEnd = up[k + 1];
            const RowColumns col = uRows->Row(k, diagonal);
            double sum = 0.0;
            int e = diagonal + 1;
            if (e < rowEnd && col[e] == k + 1) {
              sum += uv[e] * (k == top ? zv[k + 1] : prev);
              e++;
            }
            for (; e < rowEnd; e++) sum += uv[e] * zv[col[e]];
            prev = (zv[k] - sum) / uv[diagonal];
            zv[k] = prev;
          }
        });
        wait.Wait();
      }

      if (claimOnce()) {
        double rr = 0.0, rz = 0.0;
        if (last) {
          for (int k = 0; k < n; k++) rr += rv[k] * rv[k];
        } else {
          for (int k = 0; k < n; k++) {
            const double rk = rv[k];
            rr += rk * rk;
            rz += rk * zv[k];
          }
        }
        rrShared = rr;
        rzShared = rz;
      }
      forPieces([&](int first, int end) {
        for (int k = first; k < end; k++) xv[k] += pv[k] * alpha;
      });
      if (t == 0 && beforeIteration && !last) {
        try {
          (*beforeIteration)();
        } catch (...) {
          stopped = std::current_exception();
          stopShared = true;
        }
      }
      wait.Wait();
      if (stopShared) break;
      residNow = std::sqrt(rrShared) / normb;
      if (residNow <= tolerance) {
        if (t == 0) {
          result = 0;
          iterations = i;
        }
        break;
      }
      if (last) break;
      rhoPrev = rhoNow;
      rhoNow = rzShared;
    }
    if (t == 0) finalResid = residNow;
  });

  if (stopped) std::rethrow_exception(stopped);
  tol = finalResid;
  if (result == 0) max_iter = iterations;
  return result;
}

// p := z + beta p, then q := A p, for a coordinate matrix: q is cleared in the
// same pass, as the kernel adds to it.
void NextDirectionAndProduct(const Coord_Mat_double& A, const MV_Vector_double& z, double beta,
                             MV_Vector_double& p, MV_Vector_double& q) {
  const int n = p.size();
  for (int k = 0; k < n; k++) {
    p(k) = z(k) + p(k) * beta;  // z + beta * p
    q(k) = 0.0;
  }
  CoordProductInto(A, p, q);
}

// The same for compressed rows: the kernel writes every element of q, each
// sum starting at +0.0.
void NextDirectionAndProduct(const CompRow_Mat_double& A, const MV_Vector_double& z, double beta,
                             MV_Vector_double& p, MV_Vector_double& q) {
  const int n = p.size();
  for (int k = 0; k < n; k++) p(k) = z(k) + p(k) * beta;  // z + beta * p
  const int rows = A.dim(0), cols = A.dim(1);
  if (rows == 0) return;
  const int descra[3] = {0, 0, 0};
  dcsrmm_(0, rows, 1, cols, 1.0, descra, A.NumNonzeros() ? &A.val(0) : nullptr,
          A.NumNonzeros() ? &A.col_ind(0) : nullptr, &A.row_ptr(0), &p(0) + 1, cols, 0.0, &q(0),
          rows, nullptr, rows);
}

// The iterations on the calling thread alone, entered after the start's
// residual has been found above the tolerance.
template <class Matrix>
int SequentialCG(const Matrix& A, const CompRow_ILUPreconditioner_double& M, MV_Vector_double& x,
                 MV_Vector_double& r, double normb, double resid, int& max_iter, double& tol,
                 const std::function<void()>* beforeIteration) {
  const int n = r.size();
  MV_Vector_double z(n), p(n), q(n);
  double rho_1 = 0.0;
  const LowerFactor L{M};

  for (int i = 1; i <= max_iter; i++) {
    if (beforeIteration && i > 1) (*beforeIteration)();
    if (i == 1) {
      z = M.solve(r);
    } else {
      // z holds L^-1 r from the end of the previous iteration.
      SolveUpperInPlace(M, z);
    }
    const double rho = dot(r, z);

    if (i == 1) {
      p = z;
      q = A * p;
    } else {
      if (rho_1 == 0.0) break;  // breakdown: beta would divide by zero
      const double beta = rho / rho_1;
      NextDirectionAndProduct(A, z, beta, p, q);
    }

    const double pq = dot(p, q);
    if (pq == 0.0) break;  // breakdown: alpha would divide by zero
    const double alpha = rho / pq;

    // One pass: x += alpha * p; r -= alpha * q; norm(r); and the forward
    // substitution z = L^-1 r of the next iteration's preconditioner solve,
    // whose row k needs only r(k) and rows before k. The substitution is
    // latency-bound and the updates are bandwidth-bound, so the pass costs
    // little more than the substitution alone. Its result is simply unused
    // when this iteration converges.
    double rr = 0.0;
    double prev = 0.0;
    for (int k = 0; k < n; k++) {
      x(k) += p(k) * alpha;
      const double rk = r(k) - q(k) * alpha;
      r(k) = rk;
      rr += rk * rk;
      prev = L.Row(k, rk, z, prev);
    }

    if ((resid = std::sqrt(rr) / normb) <= tol) {
      tol = resid;
      max_iter = i;
      return 0;
    }

    rho_1 = rho;
  }

  tol = resid;
  return 1;
}

// The rows of a coordinate matrix for the parallel product: contiguous when its
// entries are sorted by row, so that the row of every entry is implied by where
// its row starts and the product reads 12 bytes per entry instead of 16;
// otherwise scattered. `rowStart` holds the row starts found.
ProductRows RowsOf(const Coord_Mat_double& A, int n, std::vector<int>& rowStart) {
  const int nz = A.NumNonzeros();
  bool sorted = nz == 0 || (A.row_ind(0) >= 0 && A.row_ind(nz - 1) < n);
  for (int e = 1; e < nz && sorted; e++) sorted = A.row_ind(e - 1) <= A.row_ind(e);
  ProductRows rows;
  if (!sorted) {
    rows.scattered = &A;
    return rows;
  }
  rowStart.resize(n + 1);
  int e = 0;
  for (int k = 0; k <= n; k++) {
    while (e < nz && A.row_ind(e) < k) e++;
    rowStart[k] = e;
  }
  rows.start = rowStart.data();
  rows.col = nz > 0 ? &A.col_ind(0) : nullptr;
  rows.val = nz > 0 ? &A.val(0) : nullptr;
  return rows;
}

// The rows of a compressed-row matrix: its own row pointers.
ProductRows RowsOf(const CompRow_Mat_double& A, int, std::vector<int>&) {
  ProductRows rows;
  rows.start = &A.row_ptr(0);
  rows.base = A.row_ptr(0);
  rows.col = A.NumNonzeros() > 0 ? &A.col_ind(0) : nullptr;
  rows.val = A.NumNonzeros() > 0 ? &A.val(0) : nullptr;
  return rows;
}

// Both specialisations: the template's start, then iteration 1 through the
// class operations (while the other threads of the team make its set-up) and
// the rest on a team, or all of it on the calling thread.
template <class Matrix>
int PreconditionedCG(const Matrix& A, MV_Vector_double& x, const MV_Vector_double& b,
                     const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol,
                     ThreadCount allowed, const std::function<void()>* beforeIteration = nullptr) {
  double normb, resid;
  MV_Vector_double r = b - A * x;
  if (cg_detail::MetAtStart(b, r, normb, resid, max_iter, tol)) return 0;

  const int n = r.size();
  const int team = TeamSize(allowed, n);
  if (beforeIteration && !*beforeIteration) beforeIteration = nullptr;
  if (beforeIteration) (*beforeIteration)();
  if (team == 1 || max_iter < 1)
    return SequentialCG(A, M, x, r, normb, resid, max_iter, tol, beforeIteration);

  std::vector<int> rowStart;
  const ProductRows rows = RowsOf(A, n, rowStart);
  std::unique_ptr<MV_Vector_double> z, p, q;
  double rho = 0.0, pq = 0.0;
  SolveSetup setup = MakeSetupBeside(rows, M, n, team, [&] {
    z.reset(new MV_Vector_double(M.solve(r)));
    rho = dot(r, *z);
    p.reset(new MV_Vector_double(*z));
    q.reset(new MV_Vector_double(A * *p));
    pq = dot(*p, *q);
  });
  return ParallelCG(rows, M, setup, x, r, *z, *p, *q, rho, pq, normb, resid, team, max_iter, tol,
                    beforeIteration);
}

}  // namespace

template <>
int CG<Coord_Mat_double, MV_Vector_double, CompRow_ILUPreconditioner_double, double>(
    const Coord_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
    const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol) {
  return PreconditionedCG(A, x, b, M, max_iter, tol, ProcessThreads());
}

template <>
int CG<CompRow_Mat_double, MV_Vector_double, CompRow_ILUPreconditioner_double, double>(
    const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
    const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol) {
  return PreconditionedCG(A, x, b, M, max_iter, tol, ProcessThreads());
}

int CG(const Coord_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
       const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol, ThreadCount threads) {
  return PreconditionedCG(A, x, b, M, max_iter, tol, threads);
}

int CG(const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
       const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol, ThreadCount threads) {
  return PreconditionedCG(A, x, b, M, max_iter, tol, threads);
}

int CG(const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
       const CompRow_ILUPreconditioner_double& M, int& max_iter, double& tol, ThreadCount threads,
       const std::function<void()>& beforeIteration) {
  return PreconditionedCG(A, x, b, M, max_iter, tol, threads, &beforeIteration);
}
