// Grid core: shapes, overlap arithmetic, dynamic range, resampling, element traversal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "GridRows.h"
#include "Gridel.h"

namespace {

// Exercises Gridel purely in memory. The tests build small grids, mostly with GridFromRows, apply
// one operation and read the result back through RowsOf or element access, so shape and values are
// checked together. They share no state and can run in any order. The inputs are chosen so that
// the results are exact in binary, which is why doubles are compared with EXPECT_EQ and no
// tolerance.
TEST(GridCore, ShapesOfConstructedGrids) {
  const Gridel Empty(0, 0);
  EXPECT_EQ(Empty.NRows(), 0);
  EXPECT_EQ(Empty.NCols(), 0);
  EXPECT_EQ(Empty.GetDR(), 0.0);

  const Gridel NoCols(3, 0);
  EXPECT_EQ(NoCols.NRows(), 3);
  EXPECT_EQ(NoCols.NCols(), 0);
  EXPECT_EQ(NoCols.GetDR(), 0.0);

  const Gridel G(2, 3);
  EXPECT_EQ(G.y_size(), 2);
  EXPECT_EQ(G.x_size(), 3);
  EXPECT_EQ(RowsOf(G), Rows(2, std::vector<double>(3, 0.0)));
}

TEST(GridCore, CopiesAreDeep) {
  Gridel A = GridFromRows({{1, 2}, {3, 4}});
  Gridel B(A);
  Gridel C(5, 5);
  C = A;
  // Changed only after both copies exist: storage shared with A would show the 9 in B or C. C
  // began as 5 x 5, so assignment has to replace the shape too.
  A(0, 0) = 9;
  EXPECT_EQ(RowsOf(B), (Rows{{1, 2}, {3, 4}}));
  EXPECT_EQ(RowsOf(C), (Rows{{1, 2}, {3, 4}}));
}

// Every elementwise operation acts on the overlap only and keeps both shapes.
TEST(GridCore, ArithmeticActsOnTheOverlap) {
  const Gridel Small = GridFromRows({{1, 2, 3}, {4, 5, 6}});
  struct Case {
    const char* Name;
    void (*Apply)(Gridel&, const Gridel&);
    // Recomputes one element from the target's old value and the source's value; the Assign case
    // ignores the target.
    double (*Expect)(double Target, double Source);
  };
  const Case Cases[] = {
      {"minus", [](Gridel& T, const Gridel& S) { T -= S; },
       [](double t, double s) { return t - s; }},
      {"plus", [](Gridel& T, const Gridel& S) { T += S; },
       [](double t, double s) { return t + s; }},
      {"times", [](Gridel& T, const Gridel& S) { T *= S; },
       [](double t, double s) { return t * s; }},
      {"assign -1", [](Gridel& T, const Gridel& S) { T.Assign(S, -1.0); },
       [](double, double s) { return -s; }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Gridel Big(4, 4);
    // Each value encodes its position, so a wrong index shows. Big(1, 2) is 12.5 and Small(1, 2)
    // is 6: minus gives 6.5, plus 18.5, times 75, assign -6.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) Big(i, j) = 10 * i + j + 0.5;
    // Must be taken before Apply overwrites Big; it later serves as the larger source as well.
    const Gridel Before(Big);
    C.Apply(Big, Small);
    ASSERT_EQ(Big.NRows(), 4);
    ASSERT_EQ(Big.NCols(), 4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const bool Inside = i < 2 && j < 3;
        EXPECT_EQ(Big(i, j), Inside ? C.Expect(Before(i, j), Small(i, j)) : Before(i, j))
            << "at " << i << "," << j;
      }
    EXPECT_EQ(RowsOf(Small), (Rows{{1, 2, 3}, {4, 5, 6}}));

    // The smaller grid as the target: only its own elements change, its shape stays 2 x 3.
    Gridel Target(Small);
    C.Apply(Target, Before);
    ASSERT_EQ(Target.NRows(), 2);
    ASSERT_EQ(Target.NCols(), 3);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(Target(i, j), C.Expect(Small(i, j), Before(i, j)));
  }
}

TEST(GridCore, DynamicRange) {
  EXPECT_EQ(GridFromRows({{-2.5, 4.0, 1.0}}).GetDR(), 6.5);
  EXPECT_EQ(GridFromRows({{3, 3}, {3, 3}}).GetDR(), 0.0);
  EXPECT_EQ(GridFromRows({{1}, {-7}, {2}}).GetDR(), 9.0);
  // With equal infinities, maximum minus minimum would be Inf - Inf, a NaN, so the expected 0
  // cannot come from plain subtraction.
  const double Inf = std::numeric_limits<double>::infinity();
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(GridFromRows({{Inf, Inf}}).GetDR(), 0.0);
  // NaN elements take no part in the extremes.
  EXPECT_EQ(GridFromRows({{NaN, 1.0, NaN, -2.0}}).GetDR(), 3.0);
}

TEST(GridCore, ResizeKeepsValuesAndZeroFillsNewElements) {
  Gridel G = GridFromRows({{1, 2, 3}, {4, 5, 6}});
  // Elements keep their row and column, not their place in the sequence: 4 moves from index 3 to
  // index 2 as the rows get shorter.
  G.resize(3, 2);
  EXPECT_EQ(RowsOf(G), (Rows{{1, 2}, {4, 5}, {0, 0}}));
  // Column 2 comes back as 0, not as the 3 cut off by the previous resize.
  G.resize(1, 4);
  EXPECT_EQ(RowsOf(G), (Rows{{1, 2, 0, 0}}));
  G.resize(0, 0);
  EXPECT_EQ(G.NRows(), 0);
}

TEST(GridCore, ResizeToAnotherGridTakesOnlyItsShape) {
  Gridel G = GridFromRows({{1, 2, 3}, {4, 5, 6}});
  const Gridel Model = GridFromRows({{7, 7}, {7, 7}, {7, 7}});
  G.resize(Model);
  EXPECT_EQ(RowsOf(G), (Rows{{1, 2}, {4, 5}, {0, 0}}));
}

TEST(GridCore, ResamplingExamples) {
  // The step is source size over target size, here 0.5. Column 1 samples position 0.5 and
  // interpolates 0 and 1 to 0.5; column 3 samples 1.5, beyond the last column, and takes the edge
  // value 1.
  const Gridel Up(GridFromRows({{0, 1}, {2, 3}}), 4, 4);
  EXPECT_EQ(RowsOf(Up), (Rows{{0, 0.5, 1, 1}, {1, 1.5, 2, 2}, {2, 2.5, 3, 3}, {2, 2.5, 3, 3}}));

  Gridel Src(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) Src(i, j) = 10 * i + j;
  // A step of 2 samples positions 0 and 2 without averaging the elements between them.
  const Gridel Down(Src, 2, 2);
  EXPECT_EQ(RowsOf(Down), (Rows{{0, 2}, {20, 22}}));

  // Same size: every sample lands on its own element.
  EXPECT_EQ(RowsOf(Gridel(Src, 4, 4)), RowsOf(Src));
  // Non-square factors: rows 3 -> 2 samples positions 0 and 1.5.
  const Gridel Odd(GridFromRows({{0, 10}, {2, 12}, {4, 14}}), 2, 1);
  // Position 1.5 lies halfway between 2 and 4, hence 3. The single column samples position 0, so
  // 10, 12 and 14 play no part.
  EXPECT_EQ(RowsOf(Odd), (Rows{{0}, {3}}));
}

TEST(GridCore, ResamplingAnEmptySourceGivesZeros) {
  EXPECT_EQ(RowsOf(Gridel(Gridel(0, 0), 2, 3)), Rows(2, std::vector<double>(3, 0.0)));
}

TEST(GridCore, PairAccessIsRowThenColumn) {
  Gridel G = GridFromRows({{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(G(std::make_pair(1, 2)), 6);
  G(std::make_pair(0, 1)) = -1;
  EXPECT_EQ(G(0, 1), -1);
}

TEST(GridCore, IteratesEveryElementRowMajor) {
  Gridel G = GridFromRows({{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(std::vector<double>(G.begin(), G.end()), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  for (double& v : G) v *= 2;
  // A const reference makes the next line use iteration as a const grid offers it.
  const Gridel& C = G;
  EXPECT_EQ(std::vector<double>(C.begin(), C.end()), (std::vector<double>{2, 4, 6, 8, 10, 12}));
  const Gridel NoElements(3, 0);
  EXPECT_TRUE(NoElements.begin() == NoElements.end());
}

}  // namespace
