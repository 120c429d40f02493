// The sifting's extremum detector, StationaryPointsStatistical.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "GridRows.h"
#include "Gridel.h"

namespace {

Gridel Filled(int NR, int NC, double (*F)(int, int)) {
  Gridel G(NR, NC);
  for (int r = 0; r < NR; ++r)
    for (int c = 0; c < NC; ++c) G(r, c) = F(r, c);
  return G;
}

Gridel Spike(double v) {
  Gridel G(5, 5);
  G(2, 2) = v;
  return G;
}

ExtremumList Column(int c, int NR) {
  ExtremumList L;
  for (int r = 0; r < NR; ++r) L.emplace_back(r, c);
  return L;
}

bool Contains(const ExtremumList& L, int r, int c) {
  for (const auto& P : L)
    if (P.first == r && P.second == c) return true;
  return false;
}

struct DetectorCase {
  const char* Name;
  Gridel Grid;
  double Thresh;
  int KSize;
  int Leniency;
  ExtremumList Mins;
  ExtremumList Maxs;
};

TEST(GridExtrema, DetectorExamples) {
  const DetectorCase Cases[] = {
      {"spike up", Spike(1.0), 1e-8, 3, 0, {}, {{2, 2}}},
      {"spike down", Spike(-1.0), 1e-8, 3, 0, {{2, 2}}, {}},
      {"spike below the threshold", Spike(1.0), 1.5, 3, 0, {}, {}},
      {"spike at exactly the threshold counts", Spike(1.0), 1.0, 3, 0, {}, {{2, 2}}},
      {"window of size 0 marks no interior point", Spike(1.0), 1e-8, 0, 0, {}, {}},
      {"constant, positive threshold",
       Filled(6, 6, [](int, int) { return 2.0; }),
       1e-8,
       3,
       0,
       {},
       {}},
      {"constant, zero threshold", Filled(6, 6, [](int, int) { return 2.0; }), 0.0, 3, 0, {}, {}},
      {"constant, negative threshold",
       Filled(6, 6, [](int, int) { return 2.0; }),
       -1.0,
       5,
       2,
       {},
       {}},
      {"ramp along columns", Filled(6, 6, [](int, int c) { return double(c); }), 1e-8, 3, 0,
       Column(0, 6), Column(5, 6)},
      // Corners take both border rules: (0,0) is above its right and below its lower neighbour.
      {"corners marked both ways",
       GridFromRows({{1, 2}, {0, 5}}),
       1e-8,
       3,
       0,
       {{0, 0}, {0, 1}, {1, 0}},
       {{0, 0}, {0, 1}, {1, 1}}},
      {"borders only on four rows",
       GridFromRows({{0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {3, 0, 0}}),
       1e-8,
       3,
       0,
       {{0, 0}, {0, 2}},
       {{0, 1}, {3, 0}}},
  };
  for (const DetectorCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const Gridel Before(C.Grid);
    ExtremumList Mins, Maxs;
    const int N = C.Grid.StationaryPointsStatistical(Mins, Maxs, C.Thresh, C.KSize, C.Leniency);
    EXPECT_EQ(Mins, C.Mins);
    EXPECT_EQ(Maxs, C.Maxs);
    EXPECT_EQ(N, static_cast<int>(C.Mins.size() + C.Maxs.size()));
    for (int r = 0; r < Before.NRows(); ++r)
      for (int c = 0; c < Before.NCols(); ++c) ASSERT_EQ(C.Grid(r, c), Before(r, c));
  }
}

// One neighbour clearly below the centre, three clearly above.
TEST(GridExtrema, LeniencyToleratesVotesAgainst) {
  Gridel G(5, 5);
  G(1, 1) = -1;
  G(1, 2) = G(2, 1) = G(2, 3) = 1;
  for (int Leniency : {0, 1}) {
    ExtremumList Mins, Maxs;
    G.StationaryPointsStatistical(Mins, Maxs, 0.5, 3, Leniency);
    EXPECT_EQ(Contains(Mins, 2, 2), Leniency == 1) << "leniency " << Leniency;
    EXPECT_FALSE(Contains(Maxs, 2, 2));
  }
}

// An even window reaches one further above and to the left: KSize 2 sees only the neighbours
// above, to the left and above-left, so the lower values to the right and below are not seen.
TEST(GridExtrema, EvenWindowLooksUpAndLeft) {
  Gridel G(5, 5);
  G(1, 1) = G(1, 2) = G(2, 1) = 1;
  G(1, 3) = G(2, 3) = G(3, 1) = G(3, 2) = G(3, 3) = -1;
  ExtremumList Mins2, Maxs2, Mins3, Maxs3;
  G.StationaryPointsStatistical(Mins2, Maxs2, 0.5, 2, 0);
  G.StationaryPointsStatistical(Mins3, Maxs3, 0.5, 3, 0);
  EXPECT_TRUE(Contains(Mins2, 2, 2));
  EXPECT_FALSE(Contains(Mins3, 2, 2));
  EXPECT_FALSE(Contains(Maxs3, 2, 2));
}

TEST(GridExtrema, ListsAreOnlyAppendedTo) {
  const Gridel G = Spike(1.0);
  ExtremumList Mins{{9, 9}}, Maxs;
  EXPECT_EQ(G.StationaryPointsStatistical(Mins, Maxs, 1e-8, 3, 0), 2);
  EXPECT_EQ(G.StationaryPointsStatistical(Mins, Maxs, 1e-8, 3, 0), 3);
  EXPECT_EQ(Mins, (ExtremumList{{9, 9}}));
  EXPECT_EQ(Maxs, (ExtremumList{{2, 2}, {2, 2}}));
}

// The full vote written out plainly, every window cell counted: the detector stops counting
// once neither kind of extremum is possible, and must classify exactly as this does.
void PlainInteriorVote(const Gridel& G, double Thresh, int KSize, int Leniency, ExtremumList& Mins,
                       ExtremumList& Maxs) {
  const int NR = G.NRows(), NC = G.NCols();
  for (int r = 2; r <= NR - 3; ++r)
    for (int c = 2; c <= NC - 3; ++c) {
      int CntMax = 0, CntMin = 0;
      for (int a = 0; a < KSize; ++a)
        for (int b = 0; b < KSize; ++b) {
          const int l = r + a - KSize / 2, m = c + b - KSize / 2;
          if (l < 0 || l >= NR || m < 0 || m >= NC || (l == r && m == c)) continue;
          if (std::isgreaterequal(G(l, m) - G(r, c), Thresh)) ++CntMax;
          if (std::isgreaterequal(G(r, c) - G(l, m), Thresh)) ++CntMin;
        }
      if (CntMin <= Leniency && CntMin < CntMax) Mins.emplace_back(r, c);
      if (CntMax <= Leniency && CntMax < CntMin) Maxs.emplace_back(r, c);
    }
}

ExtremumList Interior(const ExtremumList& L, int NR, int NC) {
  ExtremumList In;
  for (const auto& P : L)
    if (P.first >= 2 && P.first <= NR - 3 && P.second >= 2 && P.second <= NC - 3) In.push_back(P);
  return In;
}

TEST(GridExtrema, InteriorVoteMatchesAFullCount) {
  std::mt19937 Gen(20261222);
  std::uniform_int_distribution<int> Level(0, 5);  // coarse levels give ties and plateaus
  struct Case {
    int KSize, Leniency;
    double Thresh;
  };
  // The last rows have windows reaching past the grid on every side (23 x 31), with leniencies
  // high enough that whole windows are counted.
  const Case Cases[] = {{3, 0, 1e-8},   {5, 0, 1e-8},   {5, 2, 0.5},    {9, 0, 1e-8},
                        {9, 3, 1.5},    {4, 1, 1e-8},   {17, 0, 1e-8},  {5, 0, 0.0},
                        {3, 2, -1.0},   {33, 0, 1e-8},  {33, 300, 0.5}, {46, 200, 1e-8},
                        {65, 400, 0.5}, {64, 700, 1.0}, {129, 0, 1e-8}, {129, 713, 0.5}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(testing::Message()
                 << "KSize " << K.KSize << " leniency " << K.Leniency << " threshold " << K.Thresh);
    Gridel G(23, 31);
    for (int r = 0; r < G.NRows(); ++r)
      for (int c = 0; c < G.NCols(); ++c) G(r, c) = Level(Gen) * 0.5;
    ExtremumList Mins, Maxs, RefMins, RefMaxs;
    G.StationaryPointsStatistical(Mins, Maxs, K.Thresh, K.KSize, K.Leniency);
    PlainInteriorVote(G, K.Thresh, K.KSize, K.Leniency, RefMins, RefMaxs);
    EXPECT_EQ(Interior(Mins, G.NRows(), G.NCols()), RefMins);
    EXPECT_EQ(Interior(Maxs, G.NRows(), G.NCols()), RefMaxs);
  }
}

// Once the window covers the whole grid from every point, a wider one sees the same neighbours:
// a window of 2^30 + 1 (that of mode 30) classifies as one of 129 does, without visiting the
// part outside the grid.
TEST(GridExtrema, WindowsWiderThanTheGridSeeTheSameNeighbours) {
  std::mt19937 Gen(7);
  std::uniform_int_distribution<int> Level(0, 5);
  Gridel G(23, 31);
  for (int r = 0; r < G.NRows(); ++r)
    for (int c = 0; c < G.NCols(); ++c) G(r, c) = Level(Gen) * 0.5;
  for (const int Leniency : {0, 300, 713}) {
    ExtremumList Mins, Maxs, RefMins, RefMaxs;
    G.StationaryPointsStatistical(Mins, Maxs, 0.5, (1 << 30) + 1, Leniency);
    G.StationaryPointsStatistical(RefMins, RefMaxs, 0.5, 129, Leniency);
    EXPECT_EQ(Mins, RefMins) << Leniency;
    EXPECT_EQ(Maxs, RefMaxs) << Leniency;
  }
}

TEST(GridExtrema, GridsBelowTwoByTwoAppendNothing) {
  for (const Gridel& G : {Gridel(0, 0), Gridel(1, 1), Gridel(1, 6), Gridel(6, 1), Gridel(4, 0)}) {
    ExtremumList Mins{{0, 0}}, Maxs;
    EXPECT_EQ(G.StationaryPointsStatistical(Mins, Maxs, 1e-8, 3, 0), 1);
    EXPECT_EQ(Mins.size(), 1u);
    EXPECT_TRUE(Maxs.empty());
  }
}

// The programs run with the invalid-operation trap on: a NaN element counts nothing and must not
// stop the process.
// Runs the detector and GetDR on a grid holding NaNs with the trap on; exits 0 when the results
// are those of the grid without the NaNs' votes.
[[noreturn]] void DetectWithNaNsUnderTraps() {
  Gridel G = Spike(1.0);
  G(1, 1) = std::numeric_limits<double>::quiet_NaN();
  G(0, 3) = std::numeric_limits<double>::quiet_NaN();
  feenableexcept(FE_INVALID);
  ExtremumList Mins, Maxs;
  G.StationaryPointsStatistical(Mins, Maxs, 1e-8, 3, 0);
  const double DR = G.GetDR();
  fedisableexcept(FE_INVALID);
  const bool Ok = Mins.empty() && Maxs == ExtremumList{{2, 2}} && DR == 1.0;
  std::exit(Ok ? 0 : 3);
}

// The programs run with the invalid-operation trap on: a NaN element counts nothing and must not
// stop the process.
TEST(GridExtremaDeathTest, NaNCountsNothingEvenWithTrapsOn) {
  EXPECT_EXIT(DetectWithNaNsUnderTraps(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
