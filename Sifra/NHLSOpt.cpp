// Envelope fitting: rows of the two envelope systems, their solves, and the clipped envelopes.
#include "NHLSOpt.h"

#include <omp.h>

#include <cmath>
#include <cstddef>
#include <exception>
#include <iostream>
#include <memory>
#include <thread>

#include "CG.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "FitErrors.h"
#include "ILUPreconditioner_double.h"
#include "ScopedTimer.h"

namespace {

// Bounds of the local weight scale sigma.
const double MinSig = 0.0001;
const double MaxSig = 10.0;

const int CgIterationLimit = 195;
const double CgTolerance = 1e-6;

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

}  // namespace

double WFunc(double a, double b, double s) { return std::exp(-((a - b) * (a - b)) / s); }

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
  // At most eight neighbours and the diagonal per row: reserving the bound keeps the arrays from
  // over-allocating while they grow.
  const std::size_t Bound = 9 * static_cast<std::size_t>(n);
  for (EnvelopeTriplets* T : {&S.A, &S.B}) {
    T->Rows.reserve(Bound);
    T->Cols.reserve(Bound);
    T->Vals.reserve(Bound);
  }

  static const int NeighbourDr[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  static const int NeighbourDc[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

  const int ProgressStep = n / 1000 + 2;
  for (int i = 0; i < n; ++i) {
    const int r = i / Cols;
    const int c = i % Cols;
    if (Progress && i % ProgressStep == 0)
      *Progress << "\t\t\t Computing Weight Matrix \t\t " << static_cast<double>(i) / n << "\t\t\r"
                << std::flush;

    // Two numbers per pixel, u1 then u2, whatever the probabilities and the marks say, so that
    // every pixel sees the same draws in every run.
    const double u1 = Draw();
    const double u2 = Draw();
    const bool IsMin = (pMin > u1) || (MinMarks(r, c) < 0);
    const bool IsMax = (pMax > u2) || (MaxMarks(r, c) > 0);
    const double Centre = Signal(r, c);
    if (IsMin) S.bA(i) = Centre;
    if (IsMax) S.bB(i) = Centre;
    S.ConstrainedA += IsMin;
    S.ConstrainedB += IsMax;

    if (!(IsMin && IsMax)) {
      const double Sigma = LocalSigma(Signal, Rows, Cols, r, c, h);
      const std::size_t StartA = S.A.Vals.size();
      const std::size_t StartB = S.B.Vals.size();
      double Sum = 0.0;
      for (int k = 0; k < 8; ++k) {
        const int l = r + NeighbourDr[k];
        const int m = c + NeighbourDc[k];
        if (l < 0 || l >= Rows || m < 0 || m >= Cols) continue;
        const int j = l * Cols + m;
        const double Omega = WFunc(Alpha * Centre, Alpha * Signal(l, m), Sigma);
        Sum += Omega;
        if (!IsMin) {
          S.A.Rows.push_back(i);
          S.A.Cols.push_back(j);
          S.A.Vals.push_back(-Omega);
        }
        if (!IsMax) {
          S.B.Rows.push_back(i);
          S.B.Cols.push_back(j);
          S.B.Vals.push_back(-Omega);
        }
      }
      const double f = Sum > 1e-25 ? 1.0 / Sum : 1.0;
      for (std::size_t e = StartA; e < S.A.Vals.size(); ++e) S.A.Vals[e] *= f;
      for (std::size_t e = StartB; e < S.B.Vals.size(); ++e) S.B.Vals[e] *= f;
    }

    // The diagonal follows the pixel's off-diagonal entries in both systems.
    S.A.Rows.push_back(i);
    S.A.Cols.push_back(i);
    S.A.Vals.push_back(1.0);
    S.B.Rows.push_back(i);
    S.B.Cols.push_back(i);
    S.B.Vals.push_back(1.0);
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
          Report);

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
