// NHLSMinMaxModifExtrema: the envelopes it fits, and (with fit states that replay a fresh
// process's rand() sequence) the draws and windows it uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FreshDraws.h"
#include "GridRows.h"
#include "Gridel.h"
#include "NHLSOpt.h"
#include "RealPhoto.h"

namespace {

Gridel Wavy(int Rows, int Cols) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c)
      G(r, c) = std::sin(0.9 * r) * std::cos(0.6 * c) + 0.05 * ((r * 13 + c * 7) % 5);
  return G;
}

void ExpectShape(const Gridel& G, int Rows, int Cols) {
  ASSERT_EQ(G.NRows(), Rows);
  ASSERT_EQ(G.NCols(), Cols);
}

TEST(EnvelopeFit, EnvelopesBracketTheSignalAndTakeItsShape) {
  struct Case {
    const char* Name;
    Gridel Signal;
  };
  Gridel Ramp(6, 6);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) Ramp(r, c) = c;
  const Case Cases[] = {{"wavy 9 x 11", Wavy(9, 11)},
                        {"rose crop 16 x 20", RoseCrop(15, 25, 16, 20)},
                        {"ramp 6 x 6", Ramp},
                        {"single row", Wavy(1, 8)},
                        {"2 x 2", Wavy(2, 2)}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Rows = C.Signal.NRows(), Cols = C.Signal.NCols();
    Gridel Lower(2, 7), Upper(0, 0);  // any shape on entry
    Lower(1, 6) = 99.0;
    const Gridel NoMarks(Rows, Cols);
    for (int Fit = 0; Fit < 2; ++Fit) {  // both statistics windows
      NHLSMinMaxModifExtrema(C.Signal, Lower, Upper, NoMarks, NoMarks, C.Signal, 1.0, 3, 0, false);
      ExpectShape(Lower, Rows, Cols);
      ExpectShape(Upper, Rows, Cols);
      for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
          EXPECT_LE(Lower(r, c), C.Signal(r, c)) << r << ", " << c;
          EXPECT_GE(Upper(r, c), C.Signal(r, c)) << r << ", " << c;
        }
    }
  }
}

TEST(EnvelopeFit, ConstantSignalGivesConstantEnvelopes) {
  // No extrema, so a third of the pixels become random constraints of each system; the exact
  // solution is the constant, and clipping keeps the lower envelope at or below it.
  const Gridel Signal = ConstantGrid(12, 10, 0.7);
  const Gridel NoMarks(12, 10);
  Gridel Lower(0, 0), Upper(0, 0);
  NHLSMinMaxModifExtrema(Signal, Lower, Upper, NoMarks, NoMarks, Signal, 1.0, 3, 0, false);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 10; ++c) {
      EXPECT_NEAR(Lower(r, c), 0.7, 1e-5);
      EXPECT_NEAR(Upper(r, c), 0.7, 1e-5);
    }
}

TEST(EnvelopeFit, ExtremaOfTheSourcePinTheEnvelopes) {
  // A single peak and a single pit in the source are constraints of the upper and the lower
  // envelope: with probability 0 for random constraints (many border extrema), the envelopes
  // pass through the signal there up to the solver's tolerance.
  Gridel Source = Wavy(10, 10);
  const Gridel NoMarks(10, 10);
  ExtremumList Mins, Maxs;
  Source.StationaryPointsStatistical(Mins, Maxs, 1e-5 * Source.GetDR(), 3, 0);
  ASSERT_FALSE(Mins.empty());
  ASSERT_FALSE(Maxs.empty());
  Gridel Lower(0, 0), Upper(0, 0);
  NHLSMinMaxModifExtrema(Source, Lower, Upper, NoMarks, NoMarks, Source, 1.0, 3, 0, false);
  for (const auto& P : Mins) EXPECT_NEAR(Lower(P.first, P.second), Source(P), 1e-4);
  for (const auto& P : Maxs) EXPECT_NEAR(Upper(P.first, P.second), Source(P), 1e-4);
}

TEST(EnvelopeFit, EmptySignalIsNotFitted) {
  const Gridel Empty(0, 0);
  Gridel Lower(3, 3), Upper(2, 2);
  NHLSMinMaxModifExtrema(Empty, Lower, Upper, Empty, Empty, Empty, 1.0, 3, 0, false);
  EXPECT_EQ(Lower.NRows(), 0);
  EXPECT_EQ(Upper.NRows(), 0);
}

// ---- Draws and windows -----------------------------------------------------------------------

bool SameTriplets(const EnvelopeTriplets& X, const EnvelopeTriplets& Y) {
  return X.Rows == Y.Rows && X.Cols == Y.Cols && X.Vals == Y.Vals;
}

bool SameVector(const MV_Vector_double& X, const MV_Vector_double& Y) {
  if (X.size() != Y.size()) return false;
  for (int i = 0; i < X.size(); ++i)
    if (!(X(i) == Y(i))) return false;
  return true;
}

// The fit spelled out step by step with explicit draws: detection on Source with the threshold
// from Signal's range, random probabilities, merged marks, rows, solves, clipping.
void ExplicitFit(const Gridel& Signal, const Gridel& MinMarks, const Gridel& MaxMarks,
                 const Gridel& Source, int KSize, bool Wide, const std::vector<double>& Draws,
                 Gridel& Lower, Gridel& Upper) {
  const int Rows = Signal.NRows(), Cols = Signal.NCols(), n = Rows * Cols;
  ExtremumList Mins, Maxs;
  Source.StationaryPointsStatistical(Mins, Maxs, 1e-5 * Signal.GetDR(), KSize, 0);
  const double pMin = static_cast<double>(Mins.size()) / n < 4e-4 ? 1.0 / KSize : 0.0;
  const double pMax = static_cast<double>(Maxs.size()) / n < 4e-4 ? 1.0 / KSize : 0.0;
  Gridel MinCopy(MinMarks), MaxCopy(MaxMarks);
  for (const auto& P : Mins) MinCopy(P) = -1.0;
  for (const auto& P : Maxs) MaxCopy(P) = 1.0;
  EnvelopeSystems S =
      BuildEnvelopeSystems(Signal, MinCopy, MaxCopy, pMin, pMax, 1.0, Wide, &Draws, nullptr);
  MV_Vector_double xA(n, 0.0), xB(n, 0.0);
  CGSolve(n, S.A.Rows, S.A.Cols, S.B.Rows, S.B.Cols, S.A.Vals, S.B.Vals, xA, S.bA, xB, S.bB);
  Lower = Gridel(Rows, Cols);
  Upper = Gridel(Rows, Cols);
  for (int i = 0; i < n; ++i) {
    const double v = Signal(i / Cols, i % Cols);
    Lower(i / Cols, i % Cols) = xA(i) < v ? xA(i) : v;
    Upper(i / Cols, i % Cols) = xB(i) > v ? xB(i) : v;
  }
}

// A fit state that replays a fresh process's draws: its first fit uses the 3 x 3 window, the
// second the 5 x 5 one, each with two draws per pixel in pixel order (u1 then u2), giving exactly
// the envelopes of the explicit steps. The source is constant (no extrema), so every pixel may
// become a random constraint; a few marks from the caller join them.
TEST(EnvelopeFit, DrawsAndWindowsOfTheFirstTwoFits) {
  FitState State(FreshRandDraws());
  State.ProgressTo(nullptr);
  FreshRandSequence Fresh;
  const Gridel Signal = Wavy(9, 8);
  const Gridel Source = ConstantGrid(9, 8, 1.0);
  Gridel MinMarks(9, 8), MaxMarks(9, 8);
  MinMarks(4, 4) = -1.0;
  MaxMarks(0, 7) = 1.0;
  const int n = 72;
  for (int Call = 0; Call < 2; ++Call) {
    SCOPED_TRACE(Call);
    const int KSize = Call == 0 ? 3 : 5;
    EXPECT_EQ(State.NextFitUsesWideWindow(), Call == 1);
    Gridel Lower(0, 0), Upper(0, 0), ExpLower(0, 0), ExpUpper(0, 0);
    NHLSMinMaxModifExtrema(State, Signal, Lower, Upper, MinMarks, MaxMarks, Source, 1.0, KSize, 0,
                           false);
    const std::vector<double> Draws = Fresh.Draws(n);
    ExplicitFit(Signal, MinMarks, MaxMarks, Source, KSize, Call == 1, Draws, ExpLower, ExpUpper);
    // The other window gives other envelopes, so the comparison does see the window.
    Gridel OtherLower(0, 0), OtherUpper(0, 0);
    ExplicitFit(Signal, MinMarks, MaxMarks, Source, KSize, Call == 0, Draws, OtherLower,
                OtherUpper);
    EXPECT_FALSE(SameBits(OtherLower, ExpLower) && SameBits(OtherUpper, ExpUpper));
    EXPECT_TRUE(SameBits(Lower, ExpLower));
    EXPECT_TRUE(SameBits(Upper, ExpUpper));
  }
  // Both calls drew exactly 2n numbers each, and each counted itself.
  EXPECT_EQ(State.Draws()(), Fresh.NextDraw());
  EXPECT_EQ(State.Fits(), 2);
}

// Pixels that are minimum and maximum constraints at once still consume their two draws; their
// rows are the diagonal alone, so both envelopes equal the signal.
TEST(EnvelopeFit, BothConstrainedPixelsConsumeTheirDraws) {
  FitState State(FreshRandDraws());
  State.ProgressTo(nullptr);
  FreshRandSequence Fresh;
  const Gridel Signal = Wavy(5, 6);
  const Gridel MinMarks = ConstantGrid(5, 6, -1.0);
  const Gridel MaxMarks = ConstantGrid(5, 6, 1.0);
  Gridel Lower(0, 0), Upper(0, 0);
  NHLSMinMaxModifExtrema(State, Signal, Lower, Upper, MinMarks, MaxMarks, Signal, 1.0, 3, 0, false);
  Fresh.Draws(30);
  EXPECT_TRUE(SameBits(Lower, Signal));
  EXPECT_TRUE(SameBits(Upper, Signal));
  EXPECT_EQ(State.Draws()(), Fresh.NextDraw());
}

// The builder takes u1, u2 of pixel 0, then of pixel 1, ... from its source, as from a list.
TEST(EnvelopeFit, BuilderDrawsFromItsSourceAsFromAList) {
  const Gridel Signal = Wavy(5, 6);
  const Gridel NoMarks(5, 6);
  const EnvelopeSystems FromSource = BuildEnvelopeSystems(Signal, NoMarks, NoMarks, 0.5, 0.5, 1.0,
                                                          false, FreshRandDraws(), nullptr);
  FreshRandSequence Fresh;
  const std::vector<double> Draws = Fresh.Draws(30);
  const EnvelopeSystems FromList =
      BuildEnvelopeSystems(Signal, NoMarks, NoMarks, 0.5, 0.5, 1.0, false, &Draws, nullptr);
  EXPECT_TRUE(SameTriplets(FromSource.A, FromList.A));
  EXPECT_TRUE(SameTriplets(FromSource.B, FromList.B));
  EXPECT_TRUE(SameVector(FromSource.bA, FromList.bA));
  EXPECT_TRUE(SameVector(FromSource.bB, FromList.bB));
}

// The signature without a state counts on the process-wide one and reports this call only.
TEST(EnvelopeFit, PlainSignatureUsesTheProcessWideState) {
  const Gridel Signal = Wavy(4, 5), NoMarks(4, 5);
  const int Before = ProcessFitState().Fits();
  for (int Call = 0; Call < 2; ++Call) {
    const bool Wide = ProcessFitState().NextFitUsesWideWindow();
    Gridel Lower(0, 0), Upper(0, 0);
    FitReport Report;
    testing::internal::CaptureStdout();
    NHLSMinMaxModifExtrema(Signal, Lower, Upper, NoMarks, NoMarks, Signal, 1.0, 3, 0, false,
                           &Report);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Report.WideWindow, Wide);
    EXPECT_EQ(Report.KSize, 3);
    EXPECT_GT(Report.Solves[0].Entries, 0);
    EXPECT_EQ(ProcessFitState().Reports(), nullptr);
  }
  EXPECT_EQ(ProcessFitState().Fits(), Before + 2);
}

}  // namespace
