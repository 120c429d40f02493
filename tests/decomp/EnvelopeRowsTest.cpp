// The rows of the two envelope systems, built with draws supplied by the test (no rand()).
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <sstream>
#include <vector>

#include "Gridel.h"
#include "NHLSOpt.h"

namespace {

// The entries of one pixel's row, in stored order.
struct RowView {
  std::vector<int> Cols;
  std::vector<double> Vals;
};

RowView RowOf(const EnvelopeTriplets& T, int i) {
  RowView R;
  for (std::size_t e = 0; e < T.Rows.size(); ++e)
    if (T.Rows[e] == i) {
      R.Cols.push_back(T.Cols[e]);
      R.Vals.push_back(T.Vals[e]);
    }
  return R;
}

Gridel Smooth(int Rows, int Cols) {
  Gridel G(Rows, Cols);
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) G(r, c) = 0.3 * std::sin(0.7 * r + 0.2) + 0.1 * c * c / Cols;
  return G;
}

std::vector<double> ConstantDraws(int n, double u) { return std::vector<double>(2 * n, u); }

// Every pixel gets u for both of its draws; the vector lives until the end of the test.
const std::vector<double>* Draws(int n, double u) {
  static std::deque<std::vector<double>> Kept;
  Kept.push_back(ConstantDraws(n, u));
  return &Kept.back();
}

// The in-grid 8-neighbours of (r, c), in the order rows are built.
std::vector<int> Neighbours(int Rows, int Cols, int r, int c) {
  std::vector<int> J;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) {
      if (dr == 0 && dc == 0) continue;
      const int l = r + dr, m = c + dc;
      if (l >= 0 && l < Rows && m >= 0 && m < Cols) J.push_back(l * Cols + m);
    }
  return J;
}

// Every row of a free pixel: its in-grid neighbours in order, then the diagonal 1.0; the
// off-diagonal values are negative and sum to -1. Rows come in pixel order.
void ExpectAveragingRows(const EnvelopeTriplets& T, int Rows, int Cols) {
  int Previous = -1;
  for (int Row : T.Rows) {
    ASSERT_GE(Row, Previous);
    Previous = Row;
  }
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) {
      const int i = r * Cols + c;
      SCOPED_TRACE(testing::Message() << "pixel (" << r << ", " << c << ")");
      const RowView R = RowOf(T, i);
      std::vector<int> Expected = Neighbours(Rows, Cols, r, c);
      Expected.push_back(i);
      ASSERT_EQ(R.Cols, Expected);
      EXPECT_EQ(R.Vals.back(), 1.0);
      double Sum = 0.0;
      for (std::size_t k = 0; k + 1 < R.Vals.size(); ++k) {
        EXPECT_LT(R.Vals[k], 0.0);
        Sum += R.Vals[k];
      }
      EXPECT_NEAR(Sum, -1.0, 1e-14);
    }
}

TEST(EnvelopeRows, CornerEdgeAndInnerPixelsAverageTheirInGridNeighbours) {
  const Gridel Signal = Smooth(4, 5);
  const Gridel NoMarks(4, 5);
  for (bool Wide : {false, true}) {
    SCOPED_TRACE(Wide ? "5 x 5 window" : "3 x 3 window");
    const EnvelopeSystems S = BuildEnvelopeSystems(Signal, NoMarks, NoMarks, 0.0, 0.0, 1.0, Wide,
                                                   Draws(20, 0.5), nullptr);
    ExpectAveragingRows(S.A, 4, 5);
    ExpectAveragingRows(S.B, 4, 5);
    // Unconstrained: both right-hand sides are zero.
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(S.bA(i), 0.0);
      EXPECT_EQ(S.bB(i), 0.0);
    }
    // 3 off-diagonal entries at each corner, 5 on an edge, 8 inside.
    EXPECT_EQ(RowOf(S.A, 0).Cols.size(), 3u + 1);
    EXPECT_EQ(RowOf(S.A, 2).Cols.size(), 5u + 1);
    EXPECT_EQ(RowOf(S.A, 5).Cols.size(), 5u + 1);
    EXPECT_EQ(RowOf(S.A, 6).Cols.size(), 8u + 1);
    EXPECT_EQ(RowOf(S.A, 19).Cols.size(), 3u + 1);
  }
}

TEST(EnvelopeRows, SingleRowAndSinglePixelGrids) {
  const Gridel Row = Smooth(1, 4);
  const Gridel NoMarks(1, 4);
  const EnvelopeSystems S =
      BuildEnvelopeSystems(Row, NoMarks, NoMarks, 0.0, 0.0, 1.0, false, Draws(4, 0.5), nullptr);
  ExpectAveragingRows(S.A, 1, 4);

  // A lone pixel has no neighbour: its sum is 0, the row is the diagonal alone and nothing is
  // divided by it.
  Gridel One(1, 1);
  One(0, 0) = 0.25;
  const Gridel NoMark(1, 1);
  const EnvelopeSystems L =
      BuildEnvelopeSystems(One, NoMark, NoMark, 0.0, 0.0, 1.0, true, Draws(1, 0.5), nullptr);
  EXPECT_EQ(L.A.Vals, std::vector<double>{1.0});
  EXPECT_EQ(L.B.Vals, std::vector<double>{1.0});
}

TEST(EnvelopeRows, ConstraintsFromMarksAndDraws) {
  const int Rows = 3, Cols = 4, n = 12;
  const Gridel Signal = Smooth(Rows, Cols);
  Gridel MinMarks(Rows, Cols), MaxMarks(Rows, Cols);
  MinMarks(1, 1) = -1.0;  // pixel 5: minimum and maximum constraint
  MaxMarks(1, 1) = 1.0;
  MinMarks(0, 2) = -1.0;  // pixel 2: minimum only
  MaxMarks(2, 3) = 1.0;   // pixel 11: maximum only
  MinMarks(0, 3) = 1.0;   // wrong signs mark nothing
  MaxMarks(2, 0) = -1.0;

  // Random constraints with probability 1/3: pixel 6 is a minimum by its first draw (below 1/3),
  // pixel 7 a maximum by its second one; 0.34 constrains nothing.
  std::vector<double> Picked = ConstantDraws(n, 0.34);
  Picked[2 * 6] = 0.33;
  Picked[2 * 7 + 1] = 0.0;
  const double p = 1.0 / 3;
  const EnvelopeSystems S =
      BuildEnvelopeSystems(Signal, MinMarks, MaxMarks, p, p, 1.0, false, &Picked, nullptr);

  struct Case {
    int Pixel;
    bool IsMin, IsMax;
  };
  const Case Cases[] = {{5, true, true},  {2, true, false},  {11, false, true}, {6, true, false},
                        {7, false, true}, {3, false, false}, {8, false, false}, {0, false, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << C.Pixel);
    const double v = Signal(C.Pixel / Cols, C.Pixel % Cols);
    const std::size_t Free = Neighbours(Rows, Cols, C.Pixel / Cols, C.Pixel % Cols).size() + 1;
    EXPECT_EQ(RowOf(S.A, C.Pixel).Cols.size(), C.IsMin ? 1u : Free);
    EXPECT_EQ(RowOf(S.B, C.Pixel).Cols.size(), C.IsMax ? 1u : Free);
    EXPECT_EQ(S.bA(C.Pixel), C.IsMin ? v : 0.0);
    EXPECT_EQ(S.bB(C.Pixel), C.IsMax ? v : 0.0);
    if (C.IsMin) {
      EXPECT_EQ(RowOf(S.A, C.Pixel).Vals, std::vector<double>{1.0});
    }
    if (C.IsMax) {
      EXPECT_EQ(RowOf(S.B, C.Pixel).Vals, std::vector<double>{1.0});
    }
  }

  // Probability 0 ignores every draw, even a draw of 0.
  const EnvelopeSystems None = BuildEnvelopeSystems(Signal, Gridel(Rows, Cols), Gridel(Rows, Cols),
                                                    0.0, 0.0, 1.0, false, Draws(n, 0.0), nullptr);
  ExpectAveragingRows(None.A, Rows, Cols);
  ExpectAveragingRows(None.B, Rows, Cols);
}

TEST(EnvelopeRows, ConstantSignalGivesPlainMeans) {
  Gridel Signal(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Signal(r, c) = 2.5;
  const Gridel NoMarks(3, 3);
  const EnvelopeSystems S =
      BuildEnvelopeSystems(Signal, NoMarks, NoMarks, 0.0, 0.0, 1.0, false, Draws(9, 0.5), nullptr);
  for (int i = 0; i < 9; ++i) {
    const RowView R = RowOf(S.A, i);
    const double k = static_cast<double>(R.Vals.size() - 1);
    for (std::size_t e = 0; e + 1 < R.Vals.size(); ++e) EXPECT_EQ(R.Vals[e], -(1.0 / k));
  }
}

// Hand-worked weights. sigma is the larger of D / ln 100 (D the largest squared difference to
// the centre in the window) and 0.6 V / w^2 (V the squared deviations from the window mean, the
// mean taken over the full area w^2 also where the border clips the window).
TEST(EnvelopeRows, WeightsFollowTheLocalScale) {
  // Row [0, 1, 3], centre pixel 1: D = 4 wins in both windows, so sigma = 4 / ln 100 and the
  // weights are exp(-ln 100 / 4) for the neighbour at distance 1 and exp(-ln 100) = 0.01.
  Gridel Row(1, 3);
  Row(0, 1) = 1.0;
  Row(0, 2) = 3.0;
  const Gridel RowMarks(1, 3);
  for (bool Wide : {false, true}) {
    const EnvelopeSystems S =
        BuildEnvelopeSystems(Row, RowMarks, RowMarks, 0.0, 0.0, 1.0, Wide, Draws(3, 0.5), nullptr);
    const RowView R = RowOf(S.A, 1);
    const double w1 = std::pow(100.0, -0.25), w2 = 0.01;
    ASSERT_EQ(R.Vals.size(), 3u);
    EXPECT_NEAR(R.Vals[0], -w1 / (w1 + w2), 1e-12);
    EXPECT_NEAR(R.Vals[1], -w2 / (w1 + w2), 1e-12);
  }

  // 3 x 3 grid, centre 0, neighbours +-1 and +-0.5 in a ring that sums to 0: D = 1, and
  // V = 4 * 1 + 4 * 0.25 = 5 about the mean 0. In the 3 x 3 window 0.6 * 5 / 9 = 1/3 beats
  // 1 / ln 100; in the 5 x 5 window (area 25) 0.6 * 5 / 25 = 0.12 loses to it.
  const double Ring[3][3] = {{1.0, 0.5, -1.0}, {-0.5, 0.0, 0.5}, {1.0, -0.5, -1.0}};
  Gridel G(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) G(r, c) = Ring[r][c];
  const Gridel Marks(3, 3);
  for (bool Wide : {false, true}) {
    SCOPED_TRACE(Wide ? "5 x 5 window" : "3 x 3 window");
    const double Sigma = Wide ? 1.0 / std::log(100.0) : 1.0 / 3.0;
    const double wFar = std::exp(-1.0 / Sigma), wNear = std::exp(-0.25 / Sigma);
    const double S4 = 4 * wFar + 4 * wNear;
    const EnvelopeSystems S =
        BuildEnvelopeSystems(G, Marks, Marks, 0.0, 0.0, 1.0, Wide, Draws(9, 0.5), nullptr);
    const RowView R = RowOf(S.B, 4);
    ASSERT_EQ(R.Vals.size(), 9u);
    const double Expected[8] = {-wFar, -wNear, -wFar, -wNear, -wNear, -wFar, -wNear, -wFar};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(R.Vals[k], Expected[k] / S4, 1e-12) << k;
  }
}

TEST(EnvelopeRows, EveryWeightIsAtLeastOneHundredthOfTheLargest) {
  // With Alpha 1 and a signal range well below the cap of sigma, each weight is at least 0.01,
  // so no normalised entry falls below 0.01 / (number of neighbours).
  Gridel G(6, 7);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 7; ++c) G(r, c) = ((r * 7 + c) * 37 % 11) / 11.0 + (c > 3 ? 1.5 : 0.0);
  const Gridel Marks(6, 7);
  for (bool Wide : {false, true}) {
    const EnvelopeSystems S =
        BuildEnvelopeSystems(G, Marks, Marks, 0.0, 0.0, 1.0, Wide, Draws(42, 0.5), nullptr);
    for (int i = 0; i < 42; ++i) {
      const RowView R = RowOf(S.A, i);
      const double k = static_cast<double>(R.Vals.size() - 1);
      for (std::size_t e = 0; e + 1 < R.Vals.size(); ++e)
        EXPECT_LE(R.Vals[e], -0.01 / k * (1 - 1e-12)) << "pixel " << i;
    }
  }
}

TEST(EnvelopeRows, ProgressLineEveryStepPixels) {
  // Fewer than 1000 pixels: step 2, so the line is printed at every even index.
  const Gridel G = Smooth(2, 3);
  const Gridel Marks(2, 3);
  std::ostringstream Out;
  BuildEnvelopeSystems(G, Marks, Marks, 0.0, 0.0, 1.0, false, Draws(6, 0.5), &Out);
  EXPECT_EQ(Out.str(),
            "\t\t\t Computing Weight Matrix \t\t 0\t\t\r"
            "\t\t\t Computing Weight Matrix \t\t 0.333333\t\t\r"
            "\t\t\t Computing Weight Matrix \t\t 0.666667\t\t\r");

  // 100 x 100 pixels: step 12, 834 lines.
  const Gridel Big(100, 100);
  const Gridel BigMarks(100, 100);
  std::ostringstream BigOut;
  BuildEnvelopeSystems(Big, BigMarks, BigMarks, 0.0, 0.0, 1.0, false, Draws(10000, 0.5), &BigOut);
  const std::string Text = BigOut.str();
  std::size_t Lines = 0;
  for (char Ch : Text) Lines += Ch == '\r';
  EXPECT_EQ(Lines, 834u);
  EXPECT_NE(Text.find(" 0.0012\t\t\r"), std::string::npos);
  EXPECT_EQ(Text.find('\n'), std::string::npos);
}

}  // namespace
