// Envelope fitting: rows of the two envelope systems, their solves, and the clipped envelopes.
#include "NHLSOpt.h"

#include <omp.h>

#include <cmath>
#include <cstddef>
#include <exception>
#include <iostream>
#include <memory>
#include <thread>
#include <type_traits>

#include "CG.h"
#include "CompRow_Mat_double.h"
#include "ConvergedEnvelopes.h"
#include "Coord_Mat_double.h"
#include "EnvelopeStencils.h"
#include "FitErrors.h"
#include "FpTraps.h"
#include "ILUPreconditioner_double.h"
#include "RowShares.h"
#include "ScopedTimer.h"

namespace {

// Bounds of the local weight scale sigma.
const double MinSig = 0.0001;
const double MaxSig = 10.0;

const int CgIterationLimit = 195;
const double CgTolerance = 1e-6;

}  // namespace

// sigma of the pixel (r, c) from its (2h + 1)^2 statistics window, clipped to the grid. The
// window is always averaged over its full area, also where the border clips it. Sums run row by
// row, columns in order within a row: the order fixes the rounding and must not change.
double LocalSigma(const Gridel& Signal, int Rows, int Cols, int r, int c, int h) {
  const int w = 2 * h + 1;
  const double Area = static_cast<double>(w * w);
  const int r0 = r - h < 0 ? 0 : r - h;
  const int r1 = r + h > Rows - 1 ? Rows - 1 : r + h;
  const int c0 = c - h < 0 ? 0 : c - h;
  const int c1 = c + h > Cols - 1 ? Cols - 1 : c + h;

  double Sum = 0.0;
  for (int l = r0; l <= r1; ++l)
    for (int m = c0; m <= c1; ++m) Sum += Signal(l, m);
  const double Mean = Sum / Area;

  const double Centre = Signal(r, c);
  double V = 0.0;
  double D = 0.0;
  for (int l = r0; l <= r1; ++l)
    for (int m = c0; m <= c1; ++m) {
      const double v = Signal(l, m);
      V += (v - Mean) * (v - Mean);
      const double d = (v - Centre) * (v - Centre);
      if (d > D) D = d;
    }

  // With this lower bound every neighbour weight is at least exp(ln 0.01) = 0.01 (Alpha = 1).
  const double ByRange = -D / std::log(0.01);
  const double ByVariance = 0.6 * V / Area;
  double Sigma = ByRange > ByVariance ? ByRange : ByVariance;
  if (!(Sigma > MinSig)) Sigma = MinSig;
  if (MaxSig < Sigma) Sigma = MaxSig;
  return Sigma;
}

double WFunc(double a, double b, double s) { return std::exp(-((a - b) * (a - b)) / s); }

namespace {

// Constraint flags of one pixel: a byte a pixel while the rows are built.
const unsigned char MinFlag = 1;
const unsigned char MaxFlag = 2;

// Writes a zero byte into every page that elements [Begin, End) of Storage reach into, before
// the elements are made: Storage is room that a vector has reserved, its elements made later.
template <typename T>
void TouchPages(T* Storage, std::size_t Begin, std::size_t End) {
  static_assert(std::is_trivial<T>::value, "the room is written as bytes before use");
  const std::size_t PageBytes = 4096;  // the smallest page the system maps
  unsigned char* const Bytes = reinterpret_cast<unsigned char*>(Storage);
  for (std::size_t b = Begin * sizeof(T); b < End * sizeof(T); b = (b / PageBytes + 1) * PageBytes)
    Bytes[b] = 0;
}

// In-grid 8-neighbours of (r, c).
int NeighbourCount(int Rows, int Cols, int r, int c) {
  const int Across = 1 + (r > 0) + (r < Rows - 1);
  const int Along = 1 + (c > 0) + (c < Cols - 1);
  return Across * Along - 1;
}

}  // namespace

EnvelopeSystems BuildEnvelopeSystems(const Gridel& Signal, const Gridel& MinMarks,
                                     const Gridel& MaxMarks, double pMin, double pMax, double Alpha,
                                     bool WideWindow, const FitState::DrawSource& Draw,
                                     std::ostream* Progress) {
  const int Rows = Signal.NRows();
  const int Cols = Signal.NCols();
  const int n = Rows * Cols;
  const int h = WideWindow ? 2 : 1;

  EnvelopeSystems S;
  S.bA = MV_Vector_double(n, 0.0);
  S.bB = MV_Vector_double(n, 0.0);

  // The draws stay on this thread, u1 then u2 per pixel in pixel order, whatever the
  // probabilities and the marks say, so that every pixel sees the same draws in every run. The
  // progress line goes with them: its fractions count pixels, not work done.
  std::vector<unsigned char> Flags(static_cast<std::size_t>(n));
  const int ProgressStep = n / 1000 + 2;
  for (int i = 0; i < n; ++i) {
    if (Progress && i % ProgressStep == 0)
      *Progress << "\t\t\t Computing Weight Matrix \t\t " << static_cast<double>(i) / n << "\t\t\r"
                << std::flush;
    const double u1 = Draw();
    const double u2 = Draw();
    Flags[i] = static_cast<unsigned char>((pMin > u1 ? MinFlag : 0) | (pMax > u2 ? MaxFlag : 0));
  }

  // Every row's length is known from its flags and its place in the grid: each share of pixels
  // counts its entries, the shares' first entries follow in share order, and each share then
  // writes its rows where the single-threaded loop would have appended them.
  const int Shares = RowShareCount(n);
  std::vector<std::size_t> StartA(static_cast<std::size_t>(Shares) + 1, 0);
  std::vector<std::size_t> StartB(static_cast<std::size_t>(Shares) + 1, 0);
  std::vector<int> ConstrainedA(static_cast<std::size_t>(Shares), 0);
  std::vector<int> ConstrainedB(static_cast<std::size_t>(Shares), 0);
  // At most eight neighbours and the diagonal per row: room for the bound is taken here, where
  // a failure can still be reported, and only the pages of the entries made are ever written.
  const std::size_t Bound = 9 * static_cast<std::size_t>(n);
  for (EnvelopeTriplets* T : {&S.A, &S.B}) {
    T->Rows.reserve(Bound);
    T->Cols.reserve(Bound);
    T->Vals.reserve(Bound);
  }
  const auto CountShare = [&](int s) {
    std::size_t EntriesA = 0, EntriesB = 0;
    int MinRows = 0, MaxRows = 0;
    const long End = RowShareStart(n, s + 1, Shares);
    for (long i = RowShareStart(n, s, Shares); i < End; ++i) {
      const int r = static_cast<int>(i / Cols);
      const int c = static_cast<int>(i % Cols);
      const bool IsMin = (Flags[i] & MinFlag) || (MinMarks(r, c) < 0);
      const bool IsMax = (Flags[i] & MaxFlag) || (MaxMarks(r, c) > 0);
      Flags[i] = static_cast<unsigned char>((IsMin ? MinFlag : 0) | (IsMax ? MaxFlag : 0));
      const int Free = NeighbourCount(Rows, Cols, r, c) + 1;
      EntriesA += IsMin ? 1 : Free;
      EntriesB += IsMax ? 1 : Free;
      MinRows += IsMin;
      MaxRows += IsMax;
    }
    ConstrainedA[s] = MinRows;
    ConstrainedB[s] = MaxRows;
    StartA[s + 1] = EntriesA;
    StartB[s + 1] = EntriesB;
  };
  const auto StartShares = [&] {
    for (int s = 0; s < Shares; ++s) {
      StartA[s + 1] += StartA[s];
      StartB[s + 1] += StartB[s];
      S.ConstrainedA += ConstrainedA[s];
      S.ConstrainedB += ConstrainedB[s];
    }
  };

  static const int NeighbourDr[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  static const int NeighbourDc[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

  const auto FillShare = [&](int s) {
    std::size_t eA = StartA[s];
    std::size_t eB = StartB[s];
    int* const RowsA = S.A.Rows.data();
    int* const ColsA = S.A.Cols.data();
    double* const ValsA = S.A.Vals.data();
    int* const RowsB = S.B.Rows.data();
    int* const ColsB = S.B.Cols.data();
    double* const ValsB = S.B.Vals.data();
    const int End = static_cast<int>(RowShareStart(n, s + 1, Shares));
    for (int i = static_cast<int>(RowShareStart(n, s, Shares)); i < End; ++i) {
      const int r = i / Cols;
      const int c = i % Cols;
      const bool IsMin = Flags[i] & MinFlag;
      const bool IsMax = Flags[i] & MaxFlag;
      const double Centre = Signal(r, c);
      if (IsMin) S.bA(i) = Centre;
      if (IsMax) S.bB(i) = Centre;

      if (!(IsMin && IsMax)) {
        const double Sigma = LocalSigma(Signal, Rows, Cols, r, c, h);
        const std::size_t FirstA = eA;
        const std::size_t FirstB = eB;
        double Sum = 0.0;
        for (int k = 0; k < 8; ++k) {
          const int l = r + NeighbourDr[k];
          const int m = c + NeighbourDc[k];
          if (l < 0 || l >= Rows || m < 0 || m >= Cols) continue;
          const int j = l * Cols + m;
          const double Omega = WFunc(Alpha * Centre, Alpha * Signal(l, m), Sigma);
          Sum += Omega;
          if (!IsMin) {
            RowsA[eA] = i;
            ColsA[eA] = j;
            ValsA[eA++] = -Omega;
          }
          if (!IsMax) {
            RowsB[eB] = i;
            ColsB[eB] = j;
            ValsB[eB++] = -Omega;
          }
        }
        const double f = Sum > 1e-25 ? 1.0 / Sum : 1.0;
        for (std::size_t e = FirstA; e < eA; ++e) ValsA[e] *= f;
        for (std::size_t e = FirstB; e < eB; ++e) ValsB[e] *= f;
      }

      // The diagonal follows the pixel's off-diagonal entries in both systems.
      RowsA[eA] = i;
      ColsA[eA] = i;
      ValsA[eA++] = 1.0;
      RowsB[eB] = i;
      ColsB[eB] = i;
      ValsB[eB++] = 1.0;
    }
  };
  // Array a of the six (rows, columns, values of A, then of B) at its final size.
  const int Arrays = 6;
  const auto Size = [&S, &StartA, &StartB, Shares](int a) {
    EnvelopeTriplets& T = a < 3 ? S.A : S.B;
    const std::size_t Entries = a < 3 ? StartA[Shares] : StartB[Shares];
    if (a % 3 == 0) T.Rows.resize(Entries);
    if (a % 3 == 1) T.Cols.resize(Entries);
    if (a % 3 == 2) T.Vals.resize(Entries);
  };
  if (Shares <= 1) {
    CountShare(0);
    StartShares();
    for (int a = 0; a < Arrays; ++a) Size(a);
    FillShare(0);
    return S;
  }

  // Fresh memory is mapped page by page at its first write, which on one thread costs several
  // times the writing: each share first writes a byte of every page of its own entries, so the
  // pages are mapped by the team, and the sizing of the arrays then only writes.
  const int Traps = fegetexcept();
#pragma omp parallel num_threads(Shares)
  {
    const ScopedFpTraps Guard(Traps);
#pragma omp for schedule(static)
    for (int s = 0; s < Shares; ++s) CountShare(s);
#pragma omp single
    StartShares();
#pragma omp for schedule(static)
    for (int s = 0; s < Shares; ++s) {
      TouchPages(S.A.Rows.data(), StartA[s], StartA[s + 1]);
      TouchPages(S.A.Cols.data(), StartA[s], StartA[s + 1]);
      TouchPages(S.A.Vals.data(), StartA[s], StartA[s + 1]);
      TouchPages(S.B.Rows.data(), StartB[s], StartB[s + 1]);
      TouchPages(S.B.Cols.data(), StartB[s], StartB[s + 1]);
      TouchPages(S.B.Vals.data(), StartB[s], StartB[s + 1]);
    }
    // Each array is sized on a thread of its own: the sizing writes every entry once more.
#pragma omp for schedule(static, 1)
    for (int a = 0; a < Arrays; ++a) Size(a);
#pragma omp for schedule(static)
    for (int s = 0; s < Shares; ++s) FillShare(s);
  }
  return S;
}

EnvelopeSystems BuildEnvelopeSystems(const Gridel& Signal, const Gridel& MinMarks,
                                     const Gridel& MaxMarks, double pMin, double pMax, double Alpha,
                                     bool WideWindow, const std::vector<double>* Draws,
                                     std::ostream* Progress) {
  if (!Draws)
    return BuildEnvelopeSystems(Signal, MinMarks, MaxMarks, pMin, pMax, Alpha, WideWindow,
                                ProcessFitState().Draws(), Progress);
  // The builder draws u1, u2 of pixel 0, then of pixel 1, ...: the list read in order.
  std::size_t Next = 0;
  const FitState::DrawSource FromList = [Draws, &Next] { return (*Draws)[Next++]; };
  return BuildEnvelopeSystems(Signal, MinMarks, MaxMarks, pMin, pMax, Alpha, WideWindow, FromList,
                              Progress);
}

namespace {

// The n x n matrix of the triplets in compressed rows. The fitting appends the triplets row by
// row, so each row keeps its stored order and the matrix is the one a coordinate matrix of the
// triplets converts to; triplets in any other order go through that conversion.
CompRow_Mat_double RowsOfTriplets(int n, std::vector<int>& Rows, std::vector<int>& Cols,
                                  std::vector<double>& Vals) {
  const int nz = static_cast<int>(Vals.size());
  bool ByRow = nz == 0 || (Rows[0] >= 0 && Rows[nz - 1] < n);
  for (int e = 1; e < nz && ByRow; ++e) ByRow = Rows[e - 1] <= Rows[e];
  if (!ByRow) {
    const Coord_Mat_double A(n, n, nz, Vals.data(), Rows.data(), Cols.data(), 0);
    return CompRow_Mat_double(A);
  }
  std::vector<int> Starts(static_cast<std::size_t>(n) + 1, 0);
  for (int e = 0; e < nz; ++e) ++Starts[Rows[e] + 1];
  for (int i = 0; i < n; ++i) Starts[i + 1] += Starts[i];
  return CompRow_Mat_double(n, n, nz, Vals.data(), Starts.data(), Cols.data(), 0);
}

// The solver's triangular solves hand the picture rows round the threads as a pipeline, each
// thread a couple of chunks of a row behind the one before; on a narrow picture the pipeline's
// fill and the hand-offs outweigh the rows. Below this many pixels of a picture row per thread the
// solve is faster on fewer threads, and gives the same bits on any number.
const long MinRowPixelsPerThread = 64;

// Threads for the solve of the system of these triplets: at most the caller's, at least one.
int SolverThreads(const std::vector<int>& Rows, const std::vector<int>& Cols) {
  long Band = 0;
  for (std::size_t e = 0; e < Rows.size(); ++e) {
    const long Reach = static_cast<long>(Rows[e]) - Cols[e];
    if (Reach > Band) Band = Reach;
  }
  const long ByRowPixels = Band / MinRowPixelsPerThread;
  const int Most = omp_get_max_threads();
  return ByRowPixels < Most ? (ByRowPixels > 1 ? static_cast<int>(ByRowPixels) : 1) : Most;
}

}  // namespace

void CGSolve1(int n, std::vector<int>& Rows, std::vector<int>& Cols, std::vector<double>& Vals,
              MV_Vector_double& x, MV_Vector_double& b, SolveReport* Report) {
  const int nz = static_cast<int>(Vals.size());
  if (Report) Report->Entries = nz;
  const int Threads = SolverThreads(Rows, Cols);
  ScopedTimer CoordTime(TimingOf(Report, &SolveReport::CoordSeconds));
  const CompRow_Mat_double A = RowsOfTriplets(n, Rows, Cols, Vals);
  // The matrix copied the entries: releasing the triplets now lowers the peak of a fit by one
  // system's entries (16 bytes each).
  std::vector<int>().swap(Rows);
  std::vector<int>().swap(Cols);
  std::vector<double>().swap(Vals);
  CoordTime.Stop();

  // The factorisation and the solve run on the solver's team.
  const int Given = omp_get_max_threads();
  omp_set_num_threads(Threads);
  std::unique_ptr<CompRow_ILUPreconditioner_double> M;
  {
    ScopedTimer IluTime(TimingOf(Report, &SolveReport::ConvertIluSeconds));
    M.reset(new CompRow_ILUPreconditioner_double(A));
  }

  // A solve that stops at the iteration limit is accepted with its last iterate.
  int MaxIter = CgIterationLimit;
  double Tol = CgTolerance;
  ScopedTimer CgTime(TimingOf(Report, &SolveReport::CgSeconds));
  const int Result = CG(A, x, b, *M, MaxIter, Tol);
  omp_set_num_threads(Given);
  CgTime.Stop();
  if (Report) {
    Report->CgResult = Result;
    Report->Iterations = MaxIter;
    Report->Residual = Tol;
  }
}

void CGSolve(int n, std::vector<int>& RowsA, std::vector<int>& ColsA, std::vector<int>& RowsB,
             std::vector<int>& ColsB, std::vector<double>& ValsA, std::vector<double>& ValsB,
             MV_Vector_double& xA, MV_Vector_double& bA, MV_Vector_double& xB, MV_Vector_double& bB,
             FitReport* Report) {
  SolveReport* const ReportA = Report ? &Report->Solves[0] : nullptr;
  SolveReport* const ReportB = Report ? &Report->Solves[1] : nullptr;
  const int Threads = omp_get_max_threads();
  if (Threads < 2) {
    CGSolve1(n, RowsA, ColsA, ValsA, xA, bA, ReportA);
    CGSolve1(n, RowsB, ColsB, ValsB, xB, bB, ReportB);
    return;
  }
  // The systems are independent: B is converted, factored and solved on a thread of its own
  // beside A, each with half the threads. Every solve gives the bytes of a single-threaded one.
  const int ThreadsA = (Threads + 1) / 2;
  const int ThreadsB = Threads - ThreadsA;
  std::exception_ptr FailureB;
  std::thread SolverB([&] {
    try {
      omp_set_num_threads(ThreadsB);
      CGSolve1(n, RowsB, ColsB, ValsB, xB, bB, ReportB);
    } catch (...) {
      FailureB = std::current_exception();
    }
  });
  omp_set_num_threads(ThreadsA);
  try {
    CGSolve1(n, RowsA, ColsA, ValsA, xA, bA, ReportA);
  } catch (...) {
    omp_set_num_threads(Threads);
    SolverB.join();
    throw;
  }
  omp_set_num_threads(Threads);
  SolverB.join();
  if (FailureB) std::rethrow_exception(FailureB);
}

namespace {

// The fit's systems as stencils, solved to convergence, and the clipped envelopes.
void FitConverged(FitState& State, const Gridel& Signal, Gridel& MinCopy, Gridel& MaxCopy,
                  double pMin, double pMax, double Alpha, bool WideWindow, FitReport* Report,
                  FitReport& Outcome, Gridel& LowerEnv, Gridel& UpperEnv) {
  const int Threads = omp_get_max_threads();
  ScopedTimer BuildTime(TimingOf(Report, &FitReport::BuildSeconds));
  const EnvelopeStencils S =
      BuildEnvelopeStencils(Signal, MinCopy, MaxCopy, pMin, pMax, Alpha, WideWindow, State.Draws(),
                            State.Progress(), Threads);
  // The stencils' flags hold the marks now: the copies' memory goes to the solves.
  MinCopy = Gridel(0, 0);
  MaxCopy = Gridel(0, 0);
  BuildTime.Stop();
  if (S.ConstrainedA == 0 || S.ConstrainedB == 0) {
    if (std::ostream* Progress = State.Progress()) *Progress << std::endl;
    State.CountFit();
    throw UnconstrainedFit(S.ConstrainedA == 0);
  }
  // One system after the other, each on every thread, its solution clipped into its envelope
  // and released before the next: the engine's vectors exist for one system at a time.
  const int Cols = Signal.NCols();
  for (int k = 0; k < 2; ++k) {
    const bool Lower = k == 0;
    SolveReport& Solve = Outcome.Solves[k];
    Solve.Entries = static_cast<int>(S.Coefs.size() / multigrid::StencilPoints);
    std::vector<double> x;
    SolveEnvelopeStencil(S, Lower, Signal, x, Threads, State.IterationBound(), &Solve);
    State.NoteSolve(Solve.Residual);
    if (State.Inspector()) State.Inspector()(S, Signal, Lower, x);
    ScopedTimer ClipTime(TimingOf(Report, &FitReport::ClipSeconds));
    Gridel& Envelope = Lower ? LowerEnv : UpperEnv;
    for (int r = 0; r < Signal.NRows(); ++r)
      for (int c = 0; c < Cols; ++c) {
        const double xi = x[static_cast<std::size_t>(r) * Cols + c];
        const double v = Signal(r, c);
        Envelope(r, c) = Lower ? (xi < v ? xi : v) : (xi > v ? xi : v);
      }
  }
}

}  // namespace

void NHLSMinMaxModifExtrema(FitState& State, const Gridel& Signal, Gridel& LowerEnv,
                            Gridel& UpperEnv, const Gridel& MinMarks, const Gridel& MaxMarks,
                            const Gridel& ExtremaSource, double Alpha, int KSize, int Leniency,
                            bool MarksOnly) {
  FitReport* Report = State.StartReport();
  ScopedTimer TotalTime(TimingOf(Report, &FitReport::TotalSeconds));
  // Even fits use the 3 x 3 statistics window, odd fits the 5 x 5 one.
  const bool WideWindow = State.NextFitUsesWideWindow();

  const int Rows = Signal.NRows();
  const int Cols = Signal.NCols();
  const int n = Rows * Cols;
  LowerEnv.resize(Signal);
  UpperEnv.resize(Signal);
  // Without pixels there is nothing to fit, and the extremum fractions below would divide by 0.
  if (n == 0) {
    State.CountFit();
    return;
  }
  const double dr = Signal.GetDR();

  ScopedTimer DetectTime(TimingOf(Report, &FitReport::DetectSeconds));
  ExtremumList Minima, Maxima;
  ExtremaSource.StationaryPointsStatistical(Minima, Maxima, 1e-5 * dr, KSize, Leniency);

  // Few extrema: every pixel also becomes a constraint with probability 1 / KSize. A window
  // size below 1 adds no random constraints rather than dividing by zero.
  const double RandomP = KSize >= 1 ? 1.0 / KSize : 0.0;
  const double pMin = static_cast<double>(Minima.size()) / n < 4e-4 ? RandomP : 0.0;
  const double pMax = static_cast<double>(Maxima.size()) / n < 4e-4 ? RandomP : 0.0;

  Gridel MinCopy(MinMarks);
  Gridel MaxCopy(MaxMarks);
  if (!MarksOnly) {
    for (const auto& P : Minima) MinCopy(P.first, P.second) = -1.0;
    for (const auto& P : Maxima) MaxCopy(P.first, P.second) = 1.0;
  }
  DetectTime.Stop();
  if (Report) {
    Report->KSize = KSize;
    Report->WideWindow = WideWindow;
    Report->Minima = static_cast<int>(Minima.size());
    Report->Maxima = static_cast<int>(Maxima.size());
  }

  // The solves' outcome is noted whether or not a report was asked for.
  FitReport Unasked;
  FitReport* const Outcome = Report ? Report : &Unasked;
  if (State.Solver() == EnvelopeSolver::Converged) {
    FitConverged(State, Signal, MinCopy, MaxCopy, pMin, pMax, Alpha, WideWindow, Report, *Outcome,
                 LowerEnv, UpperEnv);
    TotalTime.Stop();
    if (std::ostream* Progress = State.Progress()) *Progress << std::endl;
    State.CountFit();
    return;
  }

  ScopedTimer BuildTime(TimingOf(Report, &FitReport::BuildSeconds));
  EnvelopeSystems S = BuildEnvelopeSystems(Signal, MinCopy, MaxCopy, pMin, pMax, Alpha, WideWindow,
                                           State.Draws(), State.Progress());
  BuildTime.Stop();
  // Without a single constrained row a system is singular: the ILU stops at a zero pivot, or the
  // solve returns zeros and the mode takes half the signal. No envelope can be fitted.
  if (S.ConstrainedA == 0 || S.ConstrainedB == 0) {
    if (std::ostream* Progress = State.Progress()) *Progress << std::endl;
    State.CountFit();
    throw UnconstrainedFit(S.ConstrainedA == 0);
  }

  MV_Vector_double xA(n, 0.0);
  MV_Vector_double xB(n, 0.0);
  CGSolve(n, S.A.Rows, S.A.Cols, S.B.Rows, S.B.Cols, S.A.Vals, S.B.Vals, xA, S.bA, xB, S.bB,
          Outcome);
  State.NoteSolve(Outcome->Solves[0].Residual);
  State.NoteSolve(Outcome->Solves[1].Residual);

  {
    ScopedTimer ClipTime(TimingOf(Report, &FitReport::ClipSeconds));
    for (int i = 0; i < n; ++i) {
      const int r = i / Cols;
      const int c = i % Cols;
      const double v = Signal(r, c);
      LowerEnv(r, c) = xA(i) < v ? xA(i) : v;
      UpperEnv(r, c) = xB(i) > v ? xB(i) : v;
    }
  }
  TotalTime.Stop();

  if (std::ostream* Progress = State.Progress()) *Progress << std::endl;
  State.CountFit();
}

void NHLSMinMaxModifExtrema(const Gridel& Signal, Gridel& LowerEnv, Gridel& UpperEnv,
                            const Gridel& MinMarks, const Gridel& MaxMarks,
                            const Gridel& ExtremaSource, double Alpha, int KSize, int Leniency,
                            bool MarksOnly, FitReport* Report) {
  FitState& State = ProcessFitState();
  std::vector<FitReport>* const Earlier = State.Reports();
  std::vector<FitReport> ThisCall;
  State.ReportTo(Report ? &ThisCall : nullptr);
  try {
    NHLSMinMaxModifExtrema(State, Signal, LowerEnv, UpperEnv, MinMarks, MaxMarks, ExtremaSource,
                           Alpha, KSize, Leniency, MarksOnly);
  } catch (...) {
    State.ReportTo(Earlier);
    throw;
  }
  State.ReportTo(Earlier);
  if (Report) *Report = ThisCall.back();
}
