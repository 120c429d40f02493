// The equalizer's detector variants and views: each example's lists and result, and its picture
// read back from the EXR file (colours, size, row 0 on the top scan line).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Gridel.h"
#include "ViewsTestSupport.h"

namespace {

using Points = ExtremumList;

Gridel Spike(int NR, int NC, int r, int c, double v) {
  Gridel G(NR, NC);
  G(r, c) = v;
  return G;
}

Gridel Bowl5() {
  Gridel G(5, 5);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) G(r, c) = (r - 2) * (r - 2) + (c - 2) * (c - 2);
  return G;
}

// Every point of rows r0 ... r1 and columns c0 ... c1, row-major.
Points Block(int r0, int r1, int c0, int c1) {
  Points P;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) P.emplace_back(r, c);
  return P;
}

// One detector call: the lists it fills, what it returns, the file it paints.
struct Run {
  Points Mins, Maxs;
  int Result = 0;
};
using Detector = std::function<int(const Gridel&, Points&, Points&)>;

struct DetectorCase {
  const char* Name;
  Gridel Grid;
  Detector Call;
  int Result;
  Points Mins, Maxs;
  std::string File;
  std::vector<std::string> Picture;
};

class Detectors : public TempWorkDir {};

TEST_F(Detectors, ExamplesFillTheListsAndPaintThePicture) {
  const Gridel Flat45 = ConstantGrid(4, 5, 2.0);
  const DetectorCase Cases[] = {
      // Six rows so that a picture stored upside down would show the mark on row 3.
      {"StationaryPoints, dip",
       Spike(6, 5, 2, 2, -1.0),
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPoints(a, b, 0.5); },
       1,
       {{2, 2}},
       {},
       "./output/debug.exr",
       {".....", ".....", "..R..", ".....", ".....", "....."}},
      // The derivative sum is signed: below the bump it is -0.66561, so (3, 2) is flat too.
      {"StationaryPoints, bump",
       Spike(6, 5, 2, 2, 1.0),
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPoints(a, b, 0.5); },
       2,
       {{3, 2}},
       {{2, 2}},
       "./output/debug.exr",
       {".....", ".....", "..G..", "..R..", ".....", "....."}},
      {"StationaryPointsGrad, bowl",
       Bowl5(),
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPointsGrad(a, b, 0.5); },
       1,
       {{2, 2}},
       {},
       "output/rvs.exr",
       {".....", ".....", "..R..", ".....", "....."}},
      {"StationaryPointsRidge, constant: every examined point both ways",
       Flat45,
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPointsRidge(a, b, 0.0); },
       12,
       Block(1, 2, 1, 3),
       Block(1, 2, 1, 3),
       "output/rvs.exr",
       {".....", ".YYY.", ".YYY.", "....."}},
      {"StationaryPointsRidge2, constant, Thresh > 0: minima only",
       Flat45,
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPointsRidge2(a, b, 0.1); },
       6,
       Block(1, 2, 1, 3),
       {},
       "output/rvs.exr",
       {".....", ".RRR.", ".RRR.", "....."}},
      {"StationaryPointsRidge2, constant, Thresh 0: nothing",
       Flat45,
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPointsRidge2(a, b, 0.0); },
       0,
       {},
       {},
       "output/rvs.exr",
       BlackRows(4, 5)},
  };
  for (const DetectorCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Points Mins, Maxs;
    EXPECT_EQ(C.Call(C.Grid, Mins, Maxs), C.Result);
    EXPECT_EQ(Mins, C.Mins);
    EXPECT_EQ(Maxs, C.Maxs);
    EXPECT_TRUE(PictureIs(C.File, C.Picture));
  }
}

// Here Lxy = 0 and Lxx, Lyy differ in their last bits, so T^2/4 - D, exactly ((Lxx - Lyy)/2)^2,
// rounds to a negative number. It counts as 0: both eigenvalues are T/2 and the point is a
// minimum, as in exact arithmetic, instead of a NaN that classifies nothing.
TEST_F(Detectors, Ridge2TakesADiscriminantRoundedBelowZeroAsZero) {
  const double Lxx = 1.9136754256655755;
  const double Lyy = 1.913675425665608;
  const double T = Lxx + Lyy;
  ASSERT_LT(T * T / 4 - Lxx * Lyy, 0.0);
  const Gridel G = GridFromRows({{0, 0, 0}, {0, 0, Lxx}, {0, Lyy, 0}});
  Points Mins, Maxs;
  EXPECT_EQ(G.StationaryPointsRidge2(Mins, Maxs, 3.0), 1);
  EXPECT_EQ(Mins, (Points{{1, 1}}));
  EXPECT_TRUE(Maxs.empty());
  EXPECT_TRUE(PictureIs("output/rvs.exr", {"...", ".R.", "..."}));
}

// The lists are only appended to, and the results of the list-counting detectors count what was
// there before.
TEST_F(Detectors, AppendToWhatTheListsHold) {
  Points Mins = {{9, 9}};
  Points Maxs = {{8, 8}, {7, 7}};
  EXPECT_EQ(Bowl5().StationaryPointsGrad(Mins, Maxs, 0.5), 4);
  EXPECT_EQ(Mins, (Points{{9, 9}, {2, 2}}));
  EXPECT_EQ(Maxs, (Points{{8, 8}, {7, 7}}));
  // StationaryPoints returns the flat points of this call only.
  EXPECT_EQ(Spike(5, 5, 2, 2, -1.0).StationaryPoints(Mins, Maxs, 0.5), 1);
  EXPECT_EQ(Mins, (Points{{9, 9}, {2, 2}, {2, 2}}));
}

TEST_F(Detectors, HatNeedsDifferencesAboveThresh) {
  const Gridel G = Spike(5, 5, 2, 2, 1.0);
  Points Mins, Maxs;
  EXPECT_EQ(G.StationaryPointsHat(Mins, Maxs, 0.5), 1);
  EXPECT_TRUE(Mins.empty());
  EXPECT_EQ(Maxs, (Points{{2, 2}}));
  Points Mins2, Maxs2;
  EXPECT_EQ(G.StationaryPointsHat(Mins2, Maxs2, 1.0), 0);
  EXPECT_TRUE(Mins2.empty());
  EXPECT_TRUE(Maxs2.empty());
  // Two numbered pictures, whatever the counter stood at: the first shows the maximum.
  const std::vector<std::string> Files = OutputFiles();
  ASSERT_EQ(Files.size(), 2u);
  EXPECT_EQ(Files[0].rfind("debug", 0), 0u);
}

TEST_F(Detectors, InflPointsEntersCornersThenFlatLaplacians) {
  struct Case {
    int NR, NC;
    double Thresh;
    Points Want;
  };
  const Case Cases[] = {
      {3, 3, 1.0, {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {1, 1}}},
      {3, 3, 0.0, {{0, 0}, {0, 2}, {2, 0}, {2, 2}}},
      {1, 1, 1.0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {2, 4, 1.0, {{0, 0}, {0, 3}, {1, 0}, {1, 3}}},
      {0, 0, 1.0, {}},  // no elements, no corners
      {3, 0, 1.0, {}},
  };
  for (const Case& C : Cases) {
    Points P;
    EXPECT_EQ(Gridel(C.NR, C.NC).InflPoints(P, C.Thresh), static_cast<int>(C.Want.size()));
    EXPECT_EQ(P, C.Want) << C.NR << " x " << C.NC << ", Thresh " << C.Thresh;
  }
  // Laplacian 8 at the spike, -1 beside it: Thresh 2 keeps only the eight neighbours' ring.
  Points P = {{5, 5}};
  EXPECT_EQ(Spike(5, 5, 2, 2, 1.0).InflPoints(P, 2.0), 1 + 4 + 8);
  EXPECT_EQ(P[5], (std::pair<int, int>(1, 1)));
  EXPECT_TRUE(OutputFiles().empty()) << "InflPoints writes no picture";
}

TEST_F(Detectors, ViewsPaintIntoTheNamedFile) {
  // Four rows: a picture stored upside down would show the mark on row 2.
  const Gridel Bump = Spike(4, 3, 1, 1, 1.0);
  const Gridel Dip = Spike(4, 3, 1, 1, -1.0);
  EXPECT_EQ(Bump.ViewStationaryPoints("./output/stat", 1.0, 0), 1);
  EXPECT_TRUE(PictureIs("./output/stat0.exr", {"...", ".R.", "...", "..."}));
  EXPECT_EQ(Dip.ViewStationaryPoints("./output/stat", 1.0, -1), 1);
  EXPECT_TRUE(PictureIs("./output/stat.exr", {"...", ".G.", "...", "..."}));
  EXPECT_EQ(ConstantGrid(4, 5, 3.0).ViewStationaryPoints("./output/flat", 0.5, 12), 6);
  EXPECT_TRUE(PictureIs("./output/flat12.exr", BlackRows(4, 5)));

  // |Lap| is 8 at the bump and 1 below it.
  EXPECT_EQ(Bump.ViewInflPoints("./output/infl", 10.0, 3), 2);
  EXPECT_TRUE(PictureIs("./output/infl3.exr", {"...", ".R.", ".R.", "..."}));
  EXPECT_EQ(Bump.ViewInflPoints("./output/infl", 8.0, -1), 1);  // 8 is not below 8
  EXPECT_TRUE(PictureIs("./output/infl.exr", {"...", "...", ".R.", "..."}));
  EXPECT_EQ(ConstantGrid(5, 5, 1.0).ViewInflPoints("./output/c", 1.0, 0), 0);
  EXPECT_TRUE(PictureIs("./output/c0.exr", BlackRows(5, 5)));
}

// Grids too small for a stencil examine nothing (and read nothing outside the grid, which the
// sanitizer build checks) but still write their black picture of the grid's shape. Constant
// grids would be found everywhere by these operations if any point were examined.
TEST_F(Detectors, SmallGridsExamineNothingButWriteTheirPicture) {
  struct Case {
    const char* Name;
    Detector Call;
    int MinSide;  // smallest side with an examined point
    std::string File;
  };
  const Case Cases[] = {
      {"StationaryPoints",
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPoints(a, b, 0.5); }, 5,
       "./output/debug.exr"},
      {"StationaryPointsGrad",
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPointsGrad(a, b, 0.5); }, 5,
       "output/rvs.exr"},
      {"StationaryPointsRidge",
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPointsRidge(a, b, 0.0); }, 3,
       "output/rvs.exr"},
      {"StationaryPointsRidge2",
       [](const Gridel& G, Points& a, Points& b) { return G.StationaryPointsRidge2(a, b, 0.5); }, 3,
       "output/rvs.exr"},
      {"ViewStationaryPoints",
       [](const Gridel& G, Points&, Points&) {
         return G.ViewStationaryPoints("./output/v", 0.5, -1);
       },
       3, "./output/v.exr"},
  };
  const std::pair<int, int> Shapes[] = {{1, 1}, {2, 2}, {2, 7}, {7, 2}, {4, 4}, {4, 9}};
  for (const Case& C : Cases)
    for (const auto& S : Shapes) {
      if (S.first >= C.MinSide && S.second >= C.MinSide) continue;
      SCOPED_TRACE(std::string(C.Name) + " on " + std::to_string(S.first) + " x " +
                   std::to_string(S.second));
      std::filesystem::remove(C.File);
      Points Mins, Maxs;
      EXPECT_EQ(C.Call(ConstantGrid(S.first, S.second, 1.0), Mins, Maxs), 0);
      EXPECT_TRUE(Mins.empty());
      EXPECT_TRUE(Maxs.empty());
      EXPECT_TRUE(PictureIs(C.File, BlackRows(S.first, S.second)));
    }
}

// Without an output folder the image writer reports on the error stream; the lists and the
// results are those of a run that could write.
TEST_F(Detectors, UnwritablePictureChangesNoResult) {
  const Gridel G = Bowl5();
  const std::vector<Detector> Calls = {
      [](const Gridel& M, Points& a, Points& b) { return M.StationaryPoints(a, b, 100.0); },
      [](const Gridel& M, Points& a, Points& b) { return M.StationaryPointsHat(a, b, 0.5); },
      [](const Gridel& M, Points& a, Points& b) { return M.StationaryPointsGrad(a, b, 0.5); },
      [](const Gridel& M, Points& a, Points& b) { return M.StationaryPointsRidge(a, b, 0.0); },
      [](const Gridel& M, Points& a, Points& b) { return M.StationaryPointsRidge2(a, b, 3.0); },
      [](const Gridel& M, Points& a, Points& b) {
        return M.StationaryPointsStatistical(a, b, 1e-8, 3, 0);
      },
      [](const Gridel& M, Points&, Points&) { return M.ViewStationaryPoints("./output/v", 9, 1); },
      [](const Gridel& M, Points&, Points&) { return M.ViewInflPoints("./output/i", 9, 1); },
  };
  for (std::size_t k = 0; k < Calls.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k));
    std::filesystem::create_directory("output");
    Points WantMins, WantMaxs;
    const int Want = Calls[k](G, WantMins, WantMaxs);
    std::filesystem::remove_all("output");
    Points Mins, Maxs;
    testing::internal::CaptureStderr();
    const int Got = Calls[k](G, Mins, Maxs);
    const std::string Err = testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find("output/"), std::string::npos) << Err;
    EXPECT_EQ(Got, Want);
    EXPECT_EQ(Mins, WantMins);
    EXPECT_EQ(Maxs, WantMaxs);
  }
}

// The numbered pictures, in a process where neither numbering detector has been called; returns
// a bit per failed check.
int NumberedPictureFailures() {
  // Rows rising downwards: minima on the top border row, maxima on the bottom one.
  Gridel Rows(5, 6);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c) Rows(r, c) = r;
  Points a, b;
  int Failures = 0;
  Rows.StationaryPointsStatistical(a, b, 1e-8, 3, 0);
  if (!PictureIs("./output/debug0.exr", {"RRRRRR", "......", "......", "......", "GGGGGG"}))
    Failures |= 1;
  Spike(5, 5, 2, 2, 1.0).StationaryPointsStatistical(a, b, 1e-8, 3, 0);
  if (!PictureIs("./output/debug1.exr", {".....", ".....", "..G..", ".....", "....."}))
    Failures |= 2;
  // The hat detector's own counter starts at 0 and overwrites the first picture.
  Spike(5, 5, 2, 2, -1.0).StationaryPointsHat(a, b, 0.5);
  if (!PictureIs("./output/debug0.exr", {".....", ".....", "..R..", ".....", "....."}))
    Failures |= 4;
  // A grid too small to mark still takes its number.
  Gridel(1, 1).StationaryPointsStatistical(a, b, 1e-8, 3, 0);
  if (!PictureIs("./output/debug2.exr", {"."})) Failures |= 8;
  if (TempWorkDir::OutputFiles() !=
      std::vector<std::string>{"debug0.exr", "debug1.exr", "debug2.exr"})
    Failures |= 16;
  return Failures;
}

// Each numbering detector counts its own calls from 0 in a process, so the checks run in a fresh
// process (a death-test child that re-executes this test) and report through its exit code.
TEST_F(Detectors, NumberedPicturesCountCallsFromZeroPerDetector) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const int Failures = NumberedPictureFailures();
        LeaveFolder();
        std::exit(Failures);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
