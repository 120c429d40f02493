// Envelope fitting: the extrema and constraints of a fit, its two systems built and solved, and
// the clipped envelopes.
#include "NHLSOpt.h"

#include <iostream>
#include <vector>

#include "ConvergedEnvelopes.h"
#include "EnvelopeStencils.h"
#include "FitErrors.h"
#include "ScopedTimer.h"

namespace {

// The fit's systems as stencils, solved to convergence, and the clipped envelopes.
void FitConverged(FitState& State, const Gridel& Signal, Gridel& MinCopy, Gridel& MaxCopy,
                  double pMin, double pMax, double Alpha, bool WideWindow, FitReport* Report,
                  FitReport& Outcome, Gridel& LowerEnv, Gridel& UpperEnv) {
  const int Threads = State.Threads().Value();
  // A cancel may come at each step of the fit, not only within its solves.
  State.PollNow();
  ScopedTimer BuildTime(TimingOf(Report, &FitReport::BuildSeconds));
  const EnvelopeStencils S =
      BuildEnvelopeStencils(Signal, MinCopy, MaxCopy, pMin, pMax, Alpha, WideWindow, State.Draws(),
                            State.Progress(), Threads);
  // The stencils' flags hold the marks now: the copies' memory goes to the solves.
  MinCopy = Gridel(0, 0);
  MaxCopy = Gridel(0, 0);
  BuildTime.Stop();
  State.PollNow();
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
    SolveEnvelopeStencil(S, Lower, Signal, x, Threads, State.IterationBound(), &Solve,
                         State.SolvePoll());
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
  ExtremaSource.StationaryPointsStatistical(Minima, Maxima, 1e-5 * dr, KSize, Leniency,
                                            State.Threads());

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

  // A cancel may come before the rows are built, and within the solves.
  State.PollNow();
  ScopedTimer BuildTime(TimingOf(Report, &FitReport::BuildSeconds));
  EnvelopeSystems S = BuildEnvelopeSystems(Signal, MinCopy, MaxCopy, pMin, pMax, Alpha, WideWindow,
                                           State.Draws(), State.Progress(), State.Threads());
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
  SolveByCappedCG(S, xA, xB, State.Threads(), Outcome, State.SolvePoll());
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
