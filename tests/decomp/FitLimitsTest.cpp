// Decompositions the fitting cannot make: a system without a single constraint is refused at the
// fit, naming the mode; the largest mode count runs without its window overflowing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EMDecomposer2D.h"
#include "FitErrors.h"
#include "FreshDraws.h"
#include "Gridel.h"
#include "ModeCount.h"
#include "NHLSOpt.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

Gridel Constant(int Rows, int Cols, double v) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) G(r, c) = v;
  return G;
}

Gridel Ripples(int Rows, int Cols) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) G(r, c) = std::sin(0.9 * r) * std::cos(0.7 * c) + 0.01 * r;
  return G;
}

// One fit of Signal (extrema from Signal itself, window K) with a draw source that always
// yields U: U = 1 never adds a random constraint, U = 0 constrains every pixel.
void FitWithDraws(const Gridel& Signal, int K, double U) {
  FitState State([U] { return U; });
  State.ProgressTo(nullptr);
  Gridel Lower(0, 0), Upper(0, 0);
  const Gridel NoMarks(Signal.NRows(), Signal.NCols());
  NHLSMinMaxModifExtrema(State, Signal, Lower, Upper, NoMarks, NoMarks, Signal, 1.0, K, 0, false);
}

TEST(FitLimits, ASystemWithoutAConstraintIsRefusedBeforeItIsSolved) {
  const struct {
    const char* What;
    Gridel Signal;
    int K;
    double U;
    bool Refused, Lower;
  } Cases[] = {
      // No extremum and no random constraint.
      {"constant, no draws below the probability", Constant(6, 7, 0.5), 9, 1.0, true, true},
      // One pixel high: the detector marks nothing.
      {"one row", Ripples(1, 9), 3, 1.0, true, true},
      // Every pixel drawn as a constraint of both systems.
      {"constant, every pixel drawn", Constant(6, 7, 0.5), 9, 0.0, false, false},
      // The extrema pin both envelopes.
      {"ripples", Ripples(6, 7), 3, 1.0, false, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    try {
      FitWithDraws(C.Signal, C.K, C.U);
      EXPECT_FALSE(C.Refused);
    } catch (const UnconstrainedFit& E) {
      EXPECT_TRUE(C.Refused);
      EXPECT_EQ(E.LowerEnvelope(), C.Lower);
      EXPECT_STREQ(E.what(),
                   "the lower envelope has no constraint, neither an extremum nor a random one");
    }
  }
}

// The example: a constant white 16 x 16 picture (ln(0.1 + 1.01) everywhere) with six
// modes. With rand()'s draws the second sift of mode 6 draws no constraint for the lower
// envelope; it used to come out as half the signal in mode 6 instead of 0.
TEST(FitLimits, TheEngineNamesTheModeAndSiftThatCannotBeFitted) {
  const struct {
    Gridel Input;
    int Modes;
    std::string Message;
  } Cases[] = {
      {Constant(16, 16, std::log(0.1 + 1.01)), 6,
       "in sift 2 of mode 6 of 6, the lower envelope has no constraint, neither an extremum nor "
       "a random one: the picture is too small or too flat for that many modes"},
      {Ripples(1, 4), 3,
       "in sift 1 of mode 1 of 3, the lower envelope has no constraint, neither an extremum nor "
       "a random one: the picture is too small or too flat for that many modes"},
  };
  for (const auto& C : Cases) {
    EMDecomposer2D Engine{FitState(FreshRandDraws())};
    CaptureStdout();
    try {
      Engine.RunDecomposition(C.Input, C.Modes);
      ADD_FAILURE() << "not refused: " << C.Message;
    } catch (const ModeWithoutConstraint& E) {
      EXPECT_EQ(E.what(), C.Message);
    }
    GetCapturedStdout();
  }
  // Five modes of the white picture still have a constraint in every system: they are fitted,
  // and are zero up to the solver's tolerance.
  EMDecomposer2D Engine{FitState(FreshRandDraws())};
  CaptureStdout();
  Engine.RunDecomposition(Constant(16, 16, std::log(0.1 + 1.01)), 5);
  GetCapturedStdout();
  ASSERT_EQ(Engine.Modes.size(), 6u);
  for (int k = 0; k < 5; ++k)
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) ASSERT_NEAR(Engine.Modes[k](r, c), 0.0, 1e-6) << k;
}

// Windows up to 2^30 + 1, and none computed beyond: the sanitizer build sees any overflow.
TEST(FitLimits, TheLargestModeCountRuns) {
  EMDecomposer2D Engine{FitState(FreshRandDraws())};
  std::vector<FitReport> Reports;
  CaptureStdout();
  Engine.RunDecomposition(Ripples(7, 9), LargestModeCount, &Reports);
  GetCapturedStdout();
  EXPECT_EQ(Engine.Modes.size(), static_cast<std::size_t>(LargestModeCount) + 1);
  ASSERT_EQ(Reports.size(), 2u * LargestModeCount);
  EXPECT_EQ(Reports.back().KSize, (1 << 30) + 1);
}

}  // namespace
