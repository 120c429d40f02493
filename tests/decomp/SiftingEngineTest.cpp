// The sifting engine with the real envelope fitting. The fitting's draws, its count of fits and
// its reports live in a FitState; each engine owns one. Tests hand engines and direct calls of
// the fitting states that replay a fresh process's rand() sequence, so results are compared bit
// for bit in this process, without touching its own rand().
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "EMDecomposer2D.h"
#include "FitErrors.h"
#include "FreshDraws.h"
#include "GridRows.h"
#include "Gridel.h"
#include "NHLSOpt.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

Gridel Waves(int Rows, int Cols) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c)
      G(r, c) = std::sin(0.9 * r + 0.3) * std::cos(0.7 * c) + 0.1 * ((r * 13 + c * 7) % 5);
  return G;
}

// Waves with a flat 5 x 5 patch holding one bump of 1e-6 at its centre (Row0 + 2, Col0 + 2),
// which must lie in the detector's interior. The bump and its flat neighbours are extrema for
// the engine's initial detection (threshold 1e-8 of the range) but not for the fitting's own
// (1e-5 of the range), so only the initial marks constrain them.
Gridel WavesWithFaintBump(int Rows, int Cols, int Row0, int Col0) {
  Gridel G = Waves(Rows, Cols);
  for (int r = Row0; r < Row0 + 5; ++r)
    for (int c = Col0; c < Col0 + 5; ++c) G(r, c) = 0.25;
  G(Row0 + 2, Col0 + 2) += 1e-6;
  return G;
}

// Quarters, so that the sums of the mean-envelope test are exact.
Gridel Bumpy(int Rows, int Cols) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) G(r, c) = ((r * 5 + c * 3) % 7) * 0.25 - 0.5;
  return G;
}

// True when both lists hold as many grids, equal bit for bit.
::testing::AssertionResult SameGrids(const std::vector<Gridel>& X, const std::vector<Gridel>& Y) {
  if (X.size() != Y.size())
    return ::testing::AssertionFailure() << X.size() << " grids and " << Y.size();
  for (std::size_t i = 0; i < X.size(); ++i) {
    const ::testing::AssertionResult Same = SameBits(X[i], Y[i]);
    if (!Same) return ::testing::AssertionFailure() << "grid " << i << ": " << Same.message();
  }
  return ::testing::AssertionSuccess();
}

// One line per fit: window size, then 1 for the 5 x 5 statistics window and 0 for the 3 x 3 one.
std::string Windows(const std::vector<FitReport>& Reports) {
  std::ostringstream Out;
  for (const FitReport& R : Reports) Out << R.KSize << ' ' << (R.WideWindow ? 1 : 0) << '\n';
  return Out.str();
}

// The engine's run with its console captured and dropped.
void RunQuietly(EMDecomposer2D& Engine, const Gridel& Input, int NumModes,
                std::vector<FitReport>* Reports = nullptr) {
  CaptureStdout();
  Engine.RunDecomposition(Input, NumModes, Reports);
  GetCapturedStdout();
}

// ---- The sequence of fits written out by hand --------------------------------------------------

// How a hand-written run departs from the engine's sequence of fits (all false or default: no
// departure). Each departure is a plausible fault of the engine.
struct Departure {
  const char* Name;
  bool ExtremaFromSignal = false;  // detect on the current signal instead of the run's input
  bool NoInitialMarks = false;     // the first fit without the initial marks
  bool MarksEveryFit = false;      // the initial marks handed to every fit
  bool MarksOnly = false;
  int Leniency = 0;
  double Alpha = 1.0;
  bool SubtractMean = false;  // a sift subtracts the mean envelope instead of taking it
};

// The modes and the residue of NumModes modes from direct calls of the real fitting: initial
// marks from the window-3 detection with threshold 1e-8 of the range, given to the first fit
// only; windows 3, 3, 5, 5, 9, 9, ...; each sift replaces the signal by its mean envelope; each
// mode is the residue before minus the residue after its two sifts.
// The fits draw from a fresh process's sequence and start a fresh count, as the engine's do.
std::vector<Gridel> FitByHand(const Gridel& Input, int NumModes, const Departure& Dep) {
  FitState State(FreshRandDraws());
  State.ProgressTo(nullptr);
  const int Rows = Input.NRows(), Cols = Input.NCols();
  ExtremumList Mins, Maxs;
  Input.StationaryPointsStatistical(Mins, Maxs, 1e-8 * Input.GetDR(), 3, 0);
  Gridel InitialMin(Rows, Cols), InitialMax(Rows, Cols);
  for (const auto& P : Mins) InitialMin(P) = -1.0;
  for (const auto& P : Maxs) InitialMax(P) = 1.0;
  const Gridel NoMarks(Rows, Cols);

  std::vector<Gridel> Results;
  Gridel R(Input);
  int Fit = 0;
  for (int k = 1, K = 3; k <= NumModes; ++k, K = 2 * K - 1) {
    Gridel H(R);
    for (int s = 1; s <= 2; ++s, ++Fit) {
      const bool Marked = Dep.MarksEveryFit || (Fit == 0 && !Dep.NoInitialMarks);
      Gridel Lower(0, 0), Upper(0, 0);
      NHLSMinMaxModifExtrema(State, H, Lower, Upper, Marked ? InitialMin : NoMarks,
                             Marked ? InitialMax : NoMarks, Dep.ExtremaFromSignal ? H : Input,
                             Dep.Alpha, K, Dep.Leniency, Dep.MarksOnly);
      Gridel M(Rows, Cols);
      for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) M(r, c) = (Lower(r, c) + Upper(r, c)) * 0.5;
      if (Dep.SubtractMean)
        H -= M;
      else
        H = M;
    }
    Gridel D(R);
    D -= H;
    Results.push_back(D);
    R = H;
  }
  Results.push_back(R);
  return Results;
}

const Departure Faithful{"faithful"};

const Departure Departures[] = {
    {"extrema from the current signal", true},
    {"no initial marks", false, true},
    {"initial marks at every fit", false, false, true},
    {"marks only", false, false, false, true},
    {"leniency 1", false, false, false, false, 1},
    {"alpha 0.5", false, false, false, false, 0, 0.5},
    {"sift subtracts the mean envelope", false, false, false, false, 0, 1.0, true},
};

// ---- Tests ---------------------------------------------------------------------------------

TEST(SiftingEngine, ThreeModesMatchDirectCallsOfTheFitting) {
  const Gridel Input = WavesWithFaintBump(9, 11, 2, 5);
  EMDecomposer2D Engine{FitState(FreshRandDraws())};
  std::vector<FitReport> Reports;
  RunQuietly(Engine, Input, 3, &Reports);

  // Three modes and the residue, each identical to the fits made by hand.
  ASSERT_EQ(Engine.Modes.size(), 4u);
  EXPECT_TRUE(SameGrids(Engine.Modes, FitByHand(Input, 3, Faithful)));

  // Six fits; the statistics window alternates from fit to fit, starting with 3 x 3.
  EXPECT_EQ(Windows(Reports), "3 0\n3 1\n5 0\n5 1\n9 0\n9 1\n");
  EXPECT_EQ(Engine.Fitting().Fits(), 6);

  // Every grid has the input's shape, and together they give back the input.
  Gridel Sum(9, 11);
  for (const Gridel& G : Engine.Modes) {
    ASSERT_EQ(G.NRows(), 9);
    ASSERT_EQ(G.NCols(), 11);
    Sum += G;
  }
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 11; ++c) EXPECT_NEAR(Sum(r, c), Input(r, c), 1e-12) << r << ", " << c;
}

// The comparison above does see each of these departures: every one of them changes the grids.
TEST(SiftingEngine, EachDepartureFromTheSequenceChangesTheGrids) {
  const Gridel Input = WavesWithFaintBump(9, 11, 2, 5);
  const std::vector<Gridel> Faithfully = FitByHand(Input, 3, Faithful);
  for (const Departure& Dep : Departures) {
    std::vector<Gridel> Departed;
    try {
      Departed = FitByHand(Input, 3, Dep);
    } catch (const UnconstrainedFit&) {
      // With marks only, no fit after the first keeps a single constraint: the fitting refuses
      // the singular system instead of solving it.
      EXPECT_TRUE(Dep.MarksOnly) << Dep.Name;
      continue;
    }
    EXPECT_EQ(Departed.size(), 4u) << Dep.Name;
    EXPECT_FALSE(SameGrids(Faithfully, Departed)) << Dep.Name;
  }
}

TEST(SiftingEngine, ASecondRunAppendsWhatAFreshEngineWouldGive) {
  const Gridel First = WavesWithFaintBump(8, 7, 1, 1);
  Gridel Second = WavesWithFaintBump(8, 7, 1, 1);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 7; ++c) Second(r, c) = 10.0 - 2.0 * Second(r, c) + 0.01 * r * c;

  // Both make the same sequence of draws; the second uses a new engine for the second input,
  // so the appended grids must not depend on what the engine already holds.
  EMDecomposer2D Engine{FitState(FreshRandDraws())};
  std::vector<FitReport> Reports;
  RunQuietly(Engine, First, 1);
  RunQuietly(Engine, Second, 2, &Reports);

  const FitState::DrawSource Shared = FreshRandDraws();
  EMDecomposer2D A{FitState(Shared)};
  EMDecomposer2D B{FitState(Shared)};
  RunQuietly(A, First, 1);
  RunQuietly(B, Second, 2);
  std::vector<Gridel> Both(A.Modes);
  Both.insert(Both.end(), B.Modes.begin(), B.Modes.end());

  EXPECT_EQ(Engine.Modes.size(), 2u + 3u);
  EXPECT_TRUE(SameGrids(Engine.Modes, Both));
  // The second run starts again at window 3 and reports only its own fits.
  EXPECT_EQ(Windows(Reports), "3 0\n3 1\n5 0\n5 1\n");
}

// Every engine counts its own fits: one engine's run does not shift another's windows, and the
// draws of a default engine are rand()'s.
TEST(SiftingEngine, EachEngineOwnsItsFitState) {
  const Gridel Input = Waves(6, 7);
  EMDecomposer2D Busy, Fresh;
  RunQuietly(Busy, Input, 1);
  EXPECT_EQ(Busy.Fitting().Fits(), 2);
  EXPECT_EQ(Fresh.Fitting().Fits(), 0);
  std::vector<FitReport> Reports;
  RunQuietly(Fresh, Input, 1, &Reports);
  EXPECT_EQ(Windows(Reports), "3 0\n3 1\n");
  using Plain = double (*)();
  const FitState* const States[] = {&Busy.Fitting(), &ProcessFitState()};
  for (const FitState* State : States) {
    const Plain* Source = State->Draws().target<Plain>();
    ASSERT_NE(Source, nullptr);
    EXPECT_EQ(*Source, &RandScaledByRandMax);
  }
}

// With lines, the fraction and the newline that ends it give way to one line per fit.
TEST(SiftingEngine, ProgressAsLinesGivesOneLinePerFit) {
  EMDecomposer2D Engine{FitState(FreshRandDraws())};
  std::ostringstream Lines;
  Engine.ShowProgressAsLines(Lines);
  CaptureStdout();
  Engine.RunDecomposition(Waves(6, 7), 2);
  const std::string Out = GetCapturedStdout();
  EXPECT_EQ(Out.find("Computing Weight Matrix"), std::string::npos) << Out;
  EXPECT_EQ(Out,
            " ------------------------- Mode  1 of 2 -----------------------------\n"
            "\t\t  ------------------------- Sift  1 of 2\n"
            "\t\t  ------------------------- Sift  2 of 2\n"
            " ------------------------- Mode  2 of 2 -----------------------------\n"
            "\t\t  ------------------------- Sift  1 of 2\n"
            "\t\t  ------------------------- Sift  2 of 2\n");
  std::istringstream In(Lines.str());
  const char* const Expected[] = {"Mode 1 of 2, sift 1 of 2: ", "Mode 1 of 2, sift 2 of 2: ",
                                  "Mode 2 of 2, sift 1 of 2: ", "Mode 2 of 2, sift 2 of 2: "};
  std::string Line;
  for (const char* Start : Expected) {
    ASSERT_TRUE(std::getline(In, Line));
    EXPECT_EQ(Line.rfind(Start, 0), 0u) << Line;
    EXPECT_NE(Line.find(" s elapsed, about "), std::string::npos) << Line;
    EXPECT_EQ(Line.substr(Line.size() - 7), " s left") << Line;
  }
  EXPECT_FALSE(std::getline(In, Line));
  // The last fit leaves no time to wait for.
  EXPECT_NE(Lines.str().find("about 0.0 s left\n"), std::string::npos);
}

// What one fit prints on a grid of Rows x Cols: its progress line and the newline that ends it.
std::string OneFitsPrint(int Rows, int Cols) {
  const Gridel Signal = Waves(Rows, Cols), NoMarks(Rows, Cols);
  Gridel Lower(0, 0), Upper(0, 0);
  CaptureStdout();
  NHLSMinMaxModifExtrema(Signal, Lower, Upper, NoMarks, NoMarks, Signal, 1.0, 3, 0, false);
  return GetCapturedStdout();
}

TEST(SiftingEngine, ModeAndSiftLinesFrameTheFitsOutput) {
  const std::string Fit = OneFitsPrint(5, 6);
  ASSERT_NE(Fit.find("Computing Weight Matrix"), std::string::npos);
  const std::string Sift1 = "\t\t  ------------------------- Sift  1 of 2\n" + Fit;
  const std::string Sift2 = "\t\t  ------------------------- Sift  2 of 2\n" + Fit;
  struct Case {
    int NumModes;
    std::string Expected;
  };
  const Case Cases[] = {
      {1,
       " ------------------------- Mode  1 of 1 -----------------------------\n" + Sift1 + Sift2},
      {2, " ------------------------- Mode  1 of 2 -----------------------------\n" + Sift1 +
              Sift2 + " ------------------------- Mode  2 of 2 -----------------------------\n" +
              Sift1 + Sift2},
  };
  const Gridel Input = Waves(5, 6);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.NumModes);
    EMDecomposer2D Engine;
    CaptureStdout();
    Engine.RunDecomposition(Input, C.NumModes);
    EXPECT_EQ(GetCapturedStdout(), C.Expected);

    // The modes, then the residue; all of the input's shape, adding up to it.
    ASSERT_EQ(Engine.Modes.size(), static_cast<std::size_t>(C.NumModes) + 1);
    for (const Gridel& G : Engine.Modes) {
      ASSERT_EQ(G.NRows(), 5);
      ASSERT_EQ(G.NCols(), 6);
    }
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 6; ++c) {
        double Sum = 0.0;
        for (const Gridel& G : Engine.Modes) Sum += G(r, c);
        EXPECT_NEAR(Sum, Input(r, c), 1e-12) << r << ", " << c;
      }
  }
}

TEST(SiftingEngine, NoModesOrNoPixelsFitNothing) {
  struct Case {
    const char* Name;
    Gridel Input;
    int NumModes;
    std::size_t Grids;
  };
  const Case Cases[] = {{"0 modes", Waves(5, 6), 0, 1},
                        {"-1 modes", Waves(5, 6), -1, 1},
                        {"-7 modes", Waves(5, 6), -7, 1},
                        {"empty grid, 2 modes", Gridel(0, 0), 2, 3}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EMDecomposer2D Engine;
    std::vector<FitReport> Reports;
    CaptureStdout();
    Engine.RunDecomposition(C.Input, C.NumModes, &Reports);
    // Every fit of a grid with pixels prints at least its final newline.
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(Reports.empty());
    ASSERT_EQ(Engine.Modes.size(), C.Grids);
    for (const Gridel& G : Engine.Modes) EXPECT_EQ(G.NRows(), C.Input.NRows());
    // Without modes the only grid is the input itself, bit for bit.
    EXPECT_TRUE(SameBits(Engine.Modes.back(), C.Input));
  }
}

TEST(SiftingEngine, MeanEnvelopeOverTheSignalsShape) {
  const Gridel Signal(2, 3);
  Gridel Lower = Bumpy(3, 4), Upper = Bumpy(3, 4), Mean(3, 4);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) {
      Upper(r, c) += 1.0;
      Mean(r, c) = 42.0;
    }
  EMDecomposer2D Engine;
  Engine.ComputeMeanEnvelope(Signal, Lower, Upper, Mean);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(Mean(r, c), r < 2 && c < 3 ? (Lower(r, c) + Upper(r, c)) * 0.5 : 42.0);
}

}  // namespace
