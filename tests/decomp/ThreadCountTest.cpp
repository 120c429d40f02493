// The parts of a fit that the OpenMP team shares out by rows give the bytes of one thread: the
// extremum lists, the rows of both envelope systems and their solves from the triplets, on a real
// photo, at 1, 2, 3 and 8 threads (more threads than the machine may have cores, and shares that
// split picture rows).
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "EnvelopeSolve.h"
#include "FreeCores.h"
#include "FreshDraws.h"
#include "Gridel.h"
#include "NHLSOpt.h"
#include "RealPhoto.h"

namespace {

const int ThreadCounts[] = {1, 2, 3, 8};

bool SameBits(const std::vector<double>& X, const std::vector<double>& Y) {
  return X.size() == Y.size() &&
         (X.empty() || std::memcmp(X.data(), Y.data(), X.size() * sizeof(double)) == 0);
}

bool SameBits(const MV_Vector_double& X, const MV_Vector_double& Y) {
  return X.size() == Y.size() &&
         (X.size() == 0 || std::memcmp(&X(0), &Y(0), X.size() * sizeof(double)) == 0);
}

void ExpectSameSystems(const EnvelopeSystems& X, const EnvelopeSystems& Y) {
  EXPECT_EQ(X.ConstrainedA, Y.ConstrainedA);
  EXPECT_EQ(X.ConstrainedB, Y.ConstrainedB);
  EXPECT_EQ(X.A.Rows, Y.A.Rows);
  EXPECT_EQ(X.A.Cols, Y.A.Cols);
  EXPECT_TRUE(SameBits(X.A.Vals, Y.A.Vals));
  EXPECT_EQ(X.B.Rows, Y.B.Rows);
  EXPECT_EQ(X.B.Cols, Y.B.Cols);
  EXPECT_TRUE(SameBits(X.B.Vals, Y.B.Vals));
  EXPECT_TRUE(SameBits(X.bA, Y.bA));
  EXPECT_TRUE(SameBits(X.bB, Y.bB));
}

// The whole rose (46 x 70) and a larger reading of it.
struct Picture {
  const char* Name;
  Gridel Signal;
};

std::vector<Picture> Pictures() {
  return {{"rose", RoseCrop(0, 0, 46, 70)},
          {"rose at 210 x 138, a crop", RoseCrop(7, 11, 97, 131, "rose:[210x138]")}};
}

TEST(ThreadCount, ExtremumListsAreThoseOfOneThread) {
  struct Case {
    int KSize, Leniency;
  };
  // Windows of the first modes, one wider than the picture, and a lenient vote.
  const Case Cases[] = {{3, 0}, {5, 0}, {9, 0}, {17, 0}, {129, 0}, {5, 2}};
  for (const Picture& P : Pictures()) {
    for (const Case& C : Cases) {
      SCOPED_TRACE(testing::Message()
                   << P.Name << ", window " << C.KSize << ", leniency " << C.Leniency);
      const double Thresh = 1e-5 * P.Signal.GetDR();
      ExtremumList OneMin, OneMax;
      P.Signal.StationaryPointsStatistical(OneMin, OneMax, Thresh, C.KSize, C.Leniency,
                                           ThreadCount(1));
      ASSERT_FALSE(OneMin.empty());
      ASSERT_FALSE(OneMax.empty());
      for (int Threads : ThreadCounts) {
        SCOPED_TRACE(testing::Message() << Threads << " threads");
        ExtremumList Min, Max;
        const int Count = P.Signal.StationaryPointsStatistical(Min, Max, Thresh, C.KSize,
                                                               C.Leniency, ThreadCount(Threads));
        EXPECT_EQ(Min, OneMin);
        EXPECT_EQ(Max, OneMax);
        EXPECT_EQ(Count, static_cast<int>(OneMin.size() + OneMax.size()));
      }
    }
  }
}

TEST(ThreadCount, EnvelopeSystemsAreThoseOfOneThread) {
  for (const Picture& P : Pictures()) {
    const Gridel& Signal = P.Signal;
    const int Rows = Signal.NRows(), Cols = Signal.NCols(), n = Rows * Cols;
    ExtremumList Mins, Maxs;
    Signal.StationaryPointsStatistical(Mins, Maxs, 1e-5 * Signal.GetDR(), 3, 0);
    Gridel MinMarks(Rows, Cols), MaxMarks(Rows, Cols);
    for (const auto& Q : Mins) MinMarks(Q) = -1.0;
    for (const auto& Q : Maxs) MaxMarks(Q) = 1.0;

    struct Case {
      const char* Name;
      double p;  // probability of a random constraint in both systems
      bool Wide;
    };
    const Case Cases[] = {{"extrema only, 3 x 3", 0.0, false},
                          {"extrema only, 5 x 5", 0.0, true},
                          {"random constraints, 3 x 3", 1.0 / 3, false},
                          {"random constraints, 5 x 5", 1.0 / 5, true}};
    for (const Case& C : Cases) {
      SCOPED_TRACE(testing::Message() << P.Name << ", " << C.Name);
      // The draws of a fresh process through the draw source, and the progress line.
      const auto Build = [&](ThreadCount Threads, std::string& Progress, int& DrawsTaken) {
        FreshRandSequence Sequence;
        DrawsTaken = 0;
        const FitState::DrawSource Draw = [&] {
          ++DrawsTaken;
          return Sequence.NextDraw();
        };
        std::ostringstream Out;
        EnvelopeSystems S = BuildEnvelopeSystems(Signal, MinMarks, MaxMarks, C.p, C.p, 1.0, C.Wide,
                                                 Draw, &Out, Threads);
        Progress = Out.str();
        return S;
      };
      std::string OneProgress;
      int OneDraws = 0;
      EnvelopeSystems One;
      One = Build(ThreadCount(1), OneProgress, OneDraws);
      EXPECT_EQ(OneDraws, 2 * n);
      // The random constraints do add rows beyond the extrema.
      if (C.p > 0) {
        EXPECT_GT(One.ConstrainedA, static_cast<int>(Mins.size()));
        EXPECT_GT(One.ConstrainedB, static_cast<int>(Maxs.size()));
      } else {
        EXPECT_EQ(One.ConstrainedA, static_cast<int>(Mins.size()));
        EXPECT_EQ(One.ConstrainedB, static_cast<int>(Maxs.size()));
      }

      // The same draws given as a list.
      FreshRandSequence Listed;
      const std::vector<double> Draws = Listed.Draws(n);
      for (int Threads : ThreadCounts) {
        SCOPED_TRACE(testing::Message() << Threads << " threads");
        std::string Progress;
        int DrawsTaken = 0;
        ExpectSameSystems(Build(ThreadCount(Threads), Progress, DrawsTaken), One);
        ExpectSameSystems(BuildEnvelopeSystems(Signal, MinMarks, MaxMarks, C.p, C.p, 1.0, C.Wide,
                                               &Draws, nullptr, ThreadCount(Threads)),
                          One);
        EXPECT_EQ(DrawsTaken, 2 * n);
        EXPECT_EQ(Progress, OneProgress);
      }
    }
  }
}

// The solves from the triplets (the compressed rows made by the solve's team, the solve on it)
// at every thread count, one system alone and both side by side: a picture 210 pixels wide, where
// a system's solve takes 3 threads.
TEST(ThreadCount, SolvesFromTheTripletsAreThoseOfOneThread) {
  const Gridel Signal = Pictures()[1].Signal;
  const int n = Signal.NRows() * Signal.NCols();
  const Gridel NoMarks(Signal.NRows(), Signal.NCols());
  FreshRandSequence Listed;
  const std::vector<double> Draws = Listed.Draws(n);
  const EnvelopeSystems Systems =
      BuildEnvelopeSystems(Signal, NoMarks, NoMarks, 1.0 / 3, 1.0 / 3, 1.0, false, &Draws, nullptr);
  struct Solved {
    MV_Vector_double xA, xB;
    FitReport Report;
  };
  const auto Solve = [&](int Threads, bool Both) {
    EnvelopeSystems S = Systems;
    Solved Out{MV_Vector_double(n, 0.0), MV_Vector_double(n, 0.0), {}};
    if (Both) {
      SolveByCappedCG(S, Out.xA, Out.xB, ThreadCount(Threads), &Out.Report);
    } else {
      CGSolve1(n, S.A.Rows, S.A.Cols, S.A.Vals, Out.xA, S.bA, ThreadCount(Threads),
               &Out.Report.Solves[0]);
      CGSolve1(n, S.B.Rows, S.B.Cols, S.B.Vals, Out.xB, S.bB, ThreadCount(Threads),
               &Out.Report.Solves[1]);
    }
    return Out;
  };
  IgnoreOtherWorkForTesting(true);
  const Solved One = Solve(1, false);
  for (int Threads : ThreadCounts) {
    for (bool Both : {false, true}) {
      SCOPED_TRACE(testing::Message() << Threads << " threads" << (Both ? ", both systems" : ""));
      const Solved Many = Solve(Threads, Both);
      EXPECT_TRUE(SameBits(Many.xA, One.xA));
      EXPECT_TRUE(SameBits(Many.xB, One.xB));
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(Many.Report.Solves[k].Entries, One.Report.Solves[k].Entries);
        EXPECT_EQ(Many.Report.Solves[k].Iterations, One.Report.Solves[k].Iterations);
        EXPECT_EQ(std::memcmp(&Many.Report.Solves[k].Residual, &One.Report.Solves[k].Residual,
                              sizeof(double)),
                  0);
      }
    }
  }
  IgnoreOtherWorkForTesting(false);
}

}  // namespace
