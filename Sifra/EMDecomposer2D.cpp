// Sifting engine: two sifts per mode, each replacing the signal by its mean envelope.
#include "EMDecomposer2D.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "FitErrors.h"
#include "NHLSOpt.h"

namespace {

using Clock = std::chrono::steady_clock;

// Puts Reports in place for the fits of one run and takes them away again at its end.
class ReportsForOneRun {
 public:
  ReportsForOneRun(FitState& State, std::vector<FitReport>* Reports)
      : State_(State), Earlier_(State.Reports()) {
    State_.ReportTo(Reports);
  }
  ~ReportsForOneRun() { State_.ReportTo(Earlier_); }
  ReportsForOneRun(const ReportsForOneRun&) = delete;
  ReportsForOneRun& operator=(const ReportsForOneRun&) = delete;

 private:
  FitState& State_;
  std::vector<FitReport>* Earlier_;
};

// "Mode 2 of 4, sift 1 of 2: 12.5 s elapsed, about 37.6 s left": the time left assumes the
// remaining fits take as long as the finished ones did on average.
void PrintFitLine(std::ostream& Out, int Mode, int NumModes, int Sift, double Elapsed, int FitsDone,
                  int Fits) {
  char Line[160];
  std::snprintf(Line, sizeof Line, "Mode %d of %d, sift %d of 2: %.1f s elapsed, about %.1f s left",
                Mode, NumModes, Sift, Elapsed, Elapsed / FitsDone * (Fits - FitsDone));
  Out << Line << std::endl;
}

}  // namespace

void EMDecomposer2D::ShowProgressAsLines(std::ostream& Lines) {
  Fitting_.ProgressTo(nullptr);
  FitLines_ = &Lines;
}

void EMDecomposer2D::RunDecomposition(const Gridel& Input, int NumModes,
                                      std::vector<FitReport>* Reports) {
  const ReportsForOneRun Reporting(Fitting_, Reports);
  const Clock::time_point Start = Clock::now();
  const int Rows = Input.NRows();
  const int Cols = Input.NCols();
  Gridel H(Input);

  // A grid without elements has nothing to fit (the fitting divides by the pixel count): its
  // modes and residue are empty grids, so the result list still holds NumModes + 1 entries.
  if (static_cast<long long>(Rows) * Cols == 0) {
    for (int k = 1; k <= NumModes; ++k) Modes.push_back(Gridel(Rows, Cols));
    Modes.push_back(H);
    return;
  }

  ExtremumList Minima, Maxima;
  H.StationaryPointsStatistical(Minima, Maxima, 1e-8 * H.GetDR(), 3, 0, Fitting_.Threads());
  Gridel MaxMarks(Rows, Cols);
  Gridel MinMarks(Rows, Cols);
  for (const auto& P : Minima) MinMarks(P.first, P.second) = -1.0;
  for (const auto& P : Maxima) MaxMarks(P.first, P.second) = 1.0;

  Gridel R(H);
  if (NumModes > 0) {
    int K = 3;
    for (int k = 1; k <= NumModes; ++k) {
      H = R;
      std::cout << " ------------------------- Mode  " << k << " of " << NumModes
                << " -----------------------------" << std::endl;
      for (int s = 1; s <= 2; ++s) {
        std::cout << "\t\t  ------------------------- Sift  " << s << " of " << 2 << std::endl;
        Gridel LowerEnv(0, 0);
        Gridel UpperEnv(0, 0);
        // Extrema are detected on the run's input at every fit, not on the current signal.
        try {
          NHLSMinMaxModifExtrema(Fitting_, H, LowerEnv, UpperEnv, MinMarks, MaxMarks, Input, 1.0, K,
                                 0, false);
        } catch (const UnconstrainedFit& Fit) {
          throw ModeWithoutConstraint(Fit, k, NumModes, s);
        } catch (const UnconvergedFit& Fit) {
          throw ModeNotConverged(Fit, k, NumModes, s);
        }
        if (FitLines_)
          PrintFitLine(*FitLines_, k, NumModes, s,
                       std::chrono::duration<double>(Clock::now() - Start).count(), 2 * (k - 1) + s,
                       2 * NumModes);
        if (AfterFit_) AfterFit_(2 * (k - 1) + s, 2 * NumModes);
        Gridel M(Rows, Cols);
        ComputeMeanEnvelope(H, LowerEnv, UpperEnv, M);
        // The marks of the initial detection reach only the very first fit.
        for (int i = 0; i < Rows; ++i)
          for (int j = 0; j < Cols; ++j) {
            MinMarks(i, j) = 0.0;
            MaxMarks(i, j) = 0.0;
          }
        H = M;
      }
      // The window of the next mode only when there is one: after mode 30 (the largest count
      // the command line takes) it would not fit in an int.
      if (k < NumModes) K = 2 * K - 1;
      // The mode is what the two sifts removed, so modes and residue add up to the input.
      Gridel D(R);
      D -= H;
      R = H;
      Modes.push_back(D);
    }
  }
  Modes.push_back(H);
}

void EMDecomposer2D::ComputeMeanEnvelope(const Gridel& Signal, const Gridel& LowerEnv,
                                         const Gridel& UpperEnv, Gridel& MeanEnv) {
  const int Rows = Signal.NRows();
  const int Cols = Signal.NCols();
  for (int i = 0; i < Rows; ++i)
    for (int k = 0; k < Cols; ++k) MeanEnv(i, k) = (LowerEnv(i, k) + UpperEnv(i, k)) * 0.5;
}
