// Envelope fitting: the extrema and constraints of a fit, its two systems built and solved, and
// the clipped envelopes.
#include "NHLSOpt.h"

#include <iostream>

#include "FitErrors.h"
#include "ScopedTimer.h"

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
  SolveByCappedCG(S, xA, xB, State.Threads(), Report);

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
