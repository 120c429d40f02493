// EMDecomposer2D: the sifting engine that splits a grid into modes and a residue.
#ifndef EMDECOMPOSER2D_H
#define EMDECOMPOSER2D_H

#include <functional>
#include <iosfwd>
#include <utility>
#include <vector>

#include "FitReport.h"
#include "FitState.h"
#include "Gridel.h"

class EMDecomposer2D {
 public:
  // An engine whose fits start a fresh sequence: 3 x 3 statistics window first, draws from
  // rand(), the fitting's progress line on standard output.
  EMDecomposer2D() = default;
  // The same with the given state for its fits (tests hand in a known draw source, the job its
  // thread count); the engine's own extremum detection runs on the state's threads too.
  explicit EMDecomposer2D(FitState Fitting) : Fitting_(std::move(Fitting)) {}

  // Appends NumModes modes (in extraction order) and then the residue to Modes; with NumModes
  // <= 0 only the residue, a copy of Input. Each mode takes two sifts, each sift replacing the
  // signal by the mean of its two envelopes; the window size is 3, 5, 9, 17, ... (2^k + 1 for
  // mode k). Every entry has Input's shape and all appended entries add up to Input (up to
  // rounding). Reports, when given, receives one entry per envelope fit, in order. Throws
  // ModeWithoutConstraint (FitErrors.h) when a fit has no constraint in one of its systems;
  // NumModes must not exceed LargestModeCount (ModeCount.h).
  void RunDecomposition(const Gridel& Input, int NumModes,
                        std::vector<FitReport>* Reports = nullptr);

  // MeanEnv(i, k) = (LowerEnv(i, k) + UpperEnv(i, k)) * 0.5 over Signal's shape; the other grids
  // must have at least that shape.
  void ComputeMeanEnvelope(const Gridel& Signal, const Gridel& LowerEnv, const Gridel& UpperEnv,
                           Gridel& MeanEnv);

  // Instead of the fitting's self-overwriting fraction, one line per fit on Lines: the mode, the
  // sift, the time since the run started and an estimate of the time left (for logs and pipes).
  void ShowProgressAsLines(std::ostream& Lines);

  // After every fit, Call(fits done, fits of the run); an exception it throws ends the run
  // there (the modes of the run are then incomplete).
  void CallAfterEveryFit(std::function<void(int Done, int Fits)> Call) {
    AfterFit_ = std::move(Call);
  }

  // The state the engine hands to every fit; it lives as long as the engine.
  const FitState& Fitting() const { return Fitting_; }

  std::vector<Gridel> Modes;

 private:
  // Declared beside Modes and never filled or read.
  std::vector<Gridel> Unused1_;
  std::vector<Gridel> Unused2_;
  std::vector<Gridel> Unused3_;

  FitState Fitting_;
  std::ostream* FitLines_ = nullptr;
  std::function<void(int, int)> AfterFit_;
};

#endif  // EMDECOMPOSER2D_H
