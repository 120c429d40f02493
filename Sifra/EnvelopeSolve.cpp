// The two envelope systems solved from their triplets, each on its share of the threads.
#include "EnvelopeSolve.h"

#include <cfenv>
#include <cstddef>
#include <exception>
#include <memory>
#include <thread>

#include "CG.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "FpTraps.h"
#include "FreeCores.h"
#include "ILUPreconditioner_double.h"
#include "ParallelRegion.h"
#include "ScopedTimer.h"

namespace {

const int CgIterationLimit = 195;
const double CgTolerance = 1e-6;

// The n x n matrix of triplets held in row order, made on a team of Threads: row r starts at
// the first triplet of row r or after, so each thread finds the starts of the rows that begin in
// its share of the triplets, and the entries are copied as they stand.
CompRow_Mat_double RowsOfTripletsByRow(int n, const std::vector<int>& Rows,
                                       const std::vector<int>& Cols,
                                       const std::vector<double>& Vals, ThreadCount Threads) {
  const int nz = static_cast<int>(Vals.size());
  CompRow_Mat_double A;
  A.newsize(n, n, nz);
  // The rows r with Rows[e - 1] < r <= Rows[e] start at triplet e (those after the last triplet
  // at nz).
  ParallelRegion(Threads.Value(), [&] {
#pragma omp for schedule(static) nowait
    for (int e = 0; e <= nz; ++e) {
      const int From = e == 0 ? 0 : Rows[e - 1] + 1;
      const int To = e == nz ? n : Rows[e];
      for (int r = From; r <= To; ++r) A.row_ptr(r) = e;
    }
#pragma omp for schedule(static)
    for (int e = 0; e < nz; ++e) {
      A.col_ind(e) = Cols[e];
      A.val(e) = Vals[e];
    }
  });
  return A;
}

// The n x n matrix of the triplets in compressed rows. The fitting appends the triplets row by
// row, so each row keeps its stored order and the matrix is the one a coordinate matrix of the
// triplets converts to; triplets in any other order go through that conversion.
CompRow_Mat_double RowsOfTriplets(int n, std::vector<int>& Rows, std::vector<int>& Cols,
                                  std::vector<double>& Vals, ThreadCount Threads) {
  const int nz = static_cast<int>(Vals.size());
  bool ByRow = nz == 0 || (Rows[0] >= 0 && Rows[nz - 1] < n);
  for (int e = 1; e < nz && ByRow; ++e) ByRow = Rows[e - 1] <= Rows[e];
  return ByRow ? RowsOfTripletsByRow(n, Rows, Cols, Vals, Threads)
               : CompRow_Mat_double(
                     Coord_Mat_double(n, n, nz, Vals.data(), Rows.data(), Cols.data(), 0));
}

// The solver's triangular solves hand the picture rows round the threads as a pipeline, each
// thread a couple of chunks of a row behind the one before; on a narrow picture the pipeline's
// fill and the hand-offs outweigh the rows. Below this many pixels of a picture row per thread the
// solve is faster on fewer threads, and gives the same bits on any number.
const long MinRowPixelsPerThread = 64;

// Threads for the solve of the system of these triplets: at most Allowed, at least one. The
// farthest reach of a row to an earlier column is a picture row.
int SolverThreads(const std::vector<int>& Rows, const std::vector<int>& Cols, ThreadCount Allowed) {
  long Band = 0;
  for (std::size_t e = 0; e < Rows.size(); ++e) {
    const long Reach = static_cast<long>(Rows[e]) - Cols[e];
    if (Reach > Band) Band = Reach;
  }
  return TeamSize(Allowed, Band, MinRowPixelsPerThread);
}

}  // namespace

void CGSolve1(int n, std::vector<int>& Rows, std::vector<int>& Cols, std::vector<double>& Vals,
              MV_Vector_double& x, MV_Vector_double& b, SolveReport* Report) {
  CGSolve1(n, Rows, Cols, Vals, x, b, ProcessThreads(), Report);
}

void CGSolve1(int n, std::vector<int>& Rows, std::vector<int>& Cols, std::vector<double>& Vals,
              MV_Vector_double& x, MV_Vector_double& b, ThreadCount Allowed, SolveReport* Report,
              const std::function<void()>& Poll) {
  const int nz = static_cast<int>(Vals.size());
  if (Report) Report->Entries = nz;
  const ThreadCount Threads(SolverThreads(Rows, Cols, Allowed));
  ScopedTimer CoordTime(TimingOf(Report, &SolveReport::CoordSeconds));
  const CompRow_Mat_double A = RowsOfTriplets(n, Rows, Cols, Vals, Threads);
  // The matrix copied the entries: releasing the triplets now lowers the peak of a fit by one
  // system's entries (16 bytes each).
  std::vector<int>().swap(Rows);
  std::vector<int>().swap(Cols);
  std::vector<double>().swap(Vals);
  CoordTime.Stop();

  // The factorisation and the solve run on the solver's team.
  std::unique_ptr<CompRow_ILUPreconditioner_double> M;
  {
    ScopedTimer IluTime(TimingOf(Report, &SolveReport::ConvertIluSeconds));
    M.reset(new CompRow_ILUPreconditioner_double(A, Threads));
  }

  // A solve that stops at the iteration limit is accepted with its last iterate.
  int MaxIter = CgIterationLimit;
  double Tol = CgTolerance;
  ScopedTimer CgTime(TimingOf(Report, &SolveReport::CgSeconds));
  // An empty Poll is no call at all.
  const int Result = CG(A, x, b, *M, MaxIter, Tol, Threads, Poll);
  CgTime.Stop();
  if (Report) {
    Report->CgResult = Result;
    Report->Iterations = MaxIter;
    Report->Residual = Tol;
  }
}

void SolveSideBySide(ThreadCount wanted, const std::function<void(ThreadCount)>& solveA,
                     const std::function<void(ThreadCount)>& solveB) {
  // The solves' threads hand rows to each other: on a core another program also runs, a thread
  // holds all the others back a time slice at a time. Only the free cores take part.
  const ThreadCount threads = ThreadsForFreeCores(wanted);
  if (threads.Value() < 2) {
    solveA(threads);
    solveB(threads);
    return;
  }
  const ThreadCount threadsA((threads.Value() + 1) / 2);
  const ThreadCount threadsB(threads.Value() - threadsA.Value());
  // This thread's pool of OpenMP threads is as large as the widest team it has led (the rows of
  // a fit took all the threads), and B's thread brings a pool of its own: a team of A's size
  // first lets the pool's other threads go, so that the two solves never hold more threads
  // than the count.
  ParallelRegion(threadsA.Value(), [] {});
  const int traps = fegetexcept();
  std::exception_ptr failureB;
  std::thread solverB([&] {
    const ScopedFpTraps sameTraps(traps);
    try {
      solveB(threadsB);
    } catch (...) {
      failureB = std::current_exception();
    }
  });
  try {
    solveA(threadsA);
  } catch (...) {
    solverB.join();
    throw;
  }
  solverB.join();
  if (failureB) std::rethrow_exception(failureB);
}

void SolveByCappedCG(EnvelopeSystems& systems, MV_Vector_double& xA, MV_Vector_double& xB,
                     ThreadCount threads, FitReport* report, const std::function<void()>& poll) {
  CGSolve(systems.bA.size(), systems.A.Rows, systems.A.Cols, systems.B.Rows, systems.B.Cols,
          systems.A.Vals, systems.B.Vals, xA, systems.bA, xB, systems.bB, threads, report, poll);
}

void CGSolve(int n, std::vector<int>& RowsA, std::vector<int>& ColsA, std::vector<int>& RowsB,
             std::vector<int>& ColsB, std::vector<double>& ValsA, std::vector<double>& ValsB,
             MV_Vector_double& xA, MV_Vector_double& bA, MV_Vector_double& xB, MV_Vector_double& bB,
             FitReport* Report) {
  CGSolve(n, RowsA, ColsA, RowsB, ColsB, ValsA, ValsB, xA, bA, xB, bB, ProcessThreads(), Report);
}

void CGSolve(int n, std::vector<int>& RowsA, std::vector<int>& ColsA, std::vector<int>& RowsB,
             std::vector<int>& ColsB, std::vector<double>& ValsA, std::vector<double>& ValsB,
             MV_Vector_double& xA, MV_Vector_double& bA, MV_Vector_double& xB, MV_Vector_double& bB,
             ThreadCount Threads, FitReport* Report, const std::function<void()>& Poll) {
  SolveReport* const ReportA = Report ? &Report->Solves[0] : nullptr;
  SolveReport* const ReportB = Report ? &Report->Solves[1] : nullptr;
  // The systems are independent: B is converted, factored and solved beside A, each calling
  // Poll between its iterations.
  SolveSideBySide(
      Threads,
      [&](ThreadCount ThreadsA) {
        CGSolve1(n, RowsA, ColsA, ValsA, xA, bA, ThreadsA, ReportA, Poll);
      },
      [&](ThreadCount ThreadsB) {
        CGSolve1(n, RowsB, ColsB, ValsB, xB, bB, ThreadsB, ReportB, Poll);
      });
}
