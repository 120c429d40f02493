// The sifting engine against a recording stand-in for the envelope fitting: the windows, marks,
// sources and signals it hands over, the modes it forms, and its console lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EMDecomposer2D.h"
#include "FakeFitting.h"
#include "Gridel.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Quarters, so that every sum the fake causes is exact.
Gridel Bumpy(int Rows, int Cols) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) G(r, c) = ((r * 5 + c * 3) % 7) * 0.25 - 0.5;
  return G;
}

// G + d, elementwise.
Gridel Plus(const Gridel& G, double d) {
  Gridel P(G);
  for (int r = 0; r < G.NRows(); ++r)
    for (int c = 0; c < G.NCols(); ++c) P(r, c) += d;
  return P;
}

bool Same(const Gridel& X, const Gridel& Y) {
  if (X.NRows() != Y.NRows() || X.NCols() != Y.NCols()) return false;
  for (int r = 0; r < X.NRows(); ++r)
    for (int c = 0; c < X.NCols(); ++c)
      if (!(X(r, c) == Y(r, c))) return false;
  return true;
}

bool AllZero(const Gridel& G) { return Same(G, Gridel(G.NRows(), G.NCols())); }

class SiftingEngine : public testing::Test {
 protected:
  void SetUp() override { FitCalls().clear(); }
};

TEST_F(SiftingEngine, ThreeModesUseWindows335599AndTheRunsInput) {
  const Gridel Input = Bumpy(7, 9);
  EMDecomposer2D Engine;
  CaptureStdout();
  Engine.RunDecomposition(Input, 3);
  GetCapturedStdout();

  const std::vector<FitCall>& Calls = FitCalls();
  ASSERT_EQ(Calls.size(), 6u);
  const int Windows[6] = {3, 3, 5, 5, 9, 9};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(testing::Message() << "fit " << k + 1);
    EXPECT_EQ(Calls[k].KSize, Windows[k]);
    EXPECT_EQ(Calls[k].Alpha, 1.0);
    EXPECT_EQ(Calls[k].Leniency, 0);
    EXPECT_FALSE(Calls[k].MarksOnly);
    // Extrema are always detected on the run's input, never on the current signal.
    EXPECT_TRUE(Same(Calls[k].ExtremaSource, Input));
    // Each sift replaces the signal by the mean envelope (here the signal + 1); each mode
    // starts from the residue left by the previous one.
    EXPECT_TRUE(Same(Calls[k].Signal, Plus(Input, k)));
  }

  // The initial extrema (window 3, threshold 1e-8 of the range) reach the first fit only.
  ExtremumList Mins, Maxs;
  Input.StationaryPointsStatistical(Mins, Maxs, 1e-8 * Input.GetDR(), 3, 0);
  ASSERT_FALSE(Mins.empty());
  ASSERT_FALSE(Maxs.empty());
  Gridel MinMarks(7, 9), MaxMarks(7, 9);
  for (const auto& P : Mins) MinMarks(P) = -1.0;
  for (const auto& P : Maxs) MaxMarks(P) = 1.0;
  EXPECT_TRUE(Same(Calls[0].MinMarks, MinMarks));
  EXPECT_TRUE(Same(Calls[0].MaxMarks, MaxMarks));
  for (int k = 1; k < 6; ++k) {
    EXPECT_TRUE(AllZero(Calls[k].MinMarks)) << k;
    EXPECT_TRUE(AllZero(Calls[k].MaxMarks)) << k;
  }

  // Each mode is what its two sifts removed; the residue comes last.
  ASSERT_EQ(Engine.Modes.size(), 4u);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(Same(Engine.Modes[k], Plus(Gridel(7, 9), -2.0))) << k;
  EXPECT_TRUE(Same(Engine.Modes[3], Plus(Input, 6.0)));
}

TEST_F(SiftingEngine, ModeAndSiftLines) {
  EMDecomposer2D Engine;
  CaptureStdout();
  Engine.RunDecomposition(Bumpy(4, 4), 2);
  const std::string Out = GetCapturedStdout();
  EXPECT_EQ(Out,
            " ------------------------- Mode  1 of 2 -----------------------------\n"
            "\t\t  ------------------------- Sift  1 of 2\n"
            "\t\t  ------------------------- Sift  2 of 2\n"
            " ------------------------- Mode  2 of 2 -----------------------------\n"
            "\t\t  ------------------------- Sift  1 of 2\n"
            "\t\t  ------------------------- Sift  2 of 2\n");
}

TEST_F(SiftingEngine, NoModesLeaveTheInputAsTheOnlyGrid) {
  const Gridel Input = Bumpy(5, 6);
  for (int NumModes : {0, -1, -7}) {
    SCOPED_TRACE(NumModes);
    EMDecomposer2D Engine;
    CaptureStdout();
    Engine.RunDecomposition(Input, NumModes);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(FitCalls().empty());
    ASSERT_EQ(Engine.Modes.size(), 1u);
    EXPECT_TRUE(Same(Engine.Modes[0], Input));
  }
}

TEST_F(SiftingEngine, ASecondRunAppendsItsGrids) {
  const Gridel First = Bumpy(4, 5), Second = Plus(Bumpy(4, 5), 10.0);
  EMDecomposer2D Engine;
  CaptureStdout();
  Engine.RunDecomposition(First, 1);
  Engine.RunDecomposition(Second, 2);
  GetCapturedStdout();
  ASSERT_EQ(Engine.Modes.size(), 2u + 3u);
  EXPECT_TRUE(Same(Engine.Modes[1], Plus(First, 2.0)));
  EXPECT_TRUE(Same(Engine.Modes[4], Plus(Second, 4.0)));
  // The second run starts again at window 3, with its own input as the extremum source.
  ASSERT_EQ(FitCalls().size(), 6u);
  EXPECT_EQ(FitCalls()[2].KSize, 3);
  EXPECT_TRUE(Same(FitCalls()[2].ExtremaSource, Second));
}

TEST_F(SiftingEngine, AnEmptyGridIsNeverFitted) {
  EMDecomposer2D Engine;
  CaptureStdout();
  Engine.RunDecomposition(Gridel(0, 0), 2);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_TRUE(FitCalls().empty());
  ASSERT_EQ(Engine.Modes.size(), 3u);
  for (const Gridel& G : Engine.Modes) EXPECT_EQ(G.NRows(), 0);
}

TEST_F(SiftingEngine, MeanEnvelopeOverTheSignalsShape) {
  const Gridel Signal(2, 3);
  Gridel Lower = Bumpy(3, 4), Upper = Plus(Bumpy(3, 4), 1.0);
  Gridel Mean = Plus(Gridel(3, 4), 42.0);
  EMDecomposer2D Engine;
  Engine.ComputeMeanEnvelope(Signal, Lower, Upper, Mean);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(Mean(r, c), r < 2 && c < 3 ? (Lower(r, c) + Upper(r, c)) * 0.5 : 42.0);
}

}  // namespace
