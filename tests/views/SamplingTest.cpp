// The equalizer's sampling operations: the clamped bilinear sampler (against the resampling
// constructor's sampler), the gradient-norm map and the impulse noise with its rand() draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Gridel.h"
#include "GridelSampling.h"
#include "RunProgram.h"
#include "ViewsTestSupport.h"

namespace {

const Gridel Square = GridFromRows({{0, 1}, {2, 3}});

TEST(BilinearInterpolation, SamplesAndClampsColumnFirst) {
  struct Case {
    double x, y, Want;
  };
  const Case Cases[] = {
      {0.5, 0.5, 1.5},
      {1, 0, 1},
      {0.25, 1, 2.25},
      {5.0, 0.0, 1},  // column clamped
      {0, 5.0, 2},
      {0, 1, 2},
      {1, 1, 3},
      {1e12, 1e12, 3},  // beyond 32 bits
      // Negative coordinates are taken as 0: the edge value, as beyond the far edge.
      {-0.5, 0, 0},
      {-3, 1, 2},
      {0.5, -7, 0.5},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(bilinear_interpolation(Square, C.x, C.y), C.Want) << "x " << C.x << " y " << C.y;
  }
  EXPECT_TRUE(std::isnan(bilinear_interpolation(Square, std::nan(""), 0.0)));
  EXPECT_EQ(bilinear_interpolation(Gridel(0, 0), 0.5, 0.5), 0.0);
  EXPECT_EQ(bilinear_interpolation(GridFromRows({{4.5}}), 3.0, 2.0), 4.5);
}

// The resampling constructor samples at (row, column) with Interp; inside the grid the clamped
// sampler gives the same values when handed (column, row).
TEST(BilinearInterpolation, AgreesWithInterpInTheOtherArgumentOrder) {
  const Gridel Src = GridFromRows({{0, 1, 5}, {2, 3, -4}});
  const Gridel Up(Src, 6, 6);  // samples row i / 3, column j / 2
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      EXPECT_DOUBLE_EQ(bilinear_interpolation(Src, (j / 6.0) * 3, (i / 6.0) * 2), Up(i, j))
          << i << ", " << j;
  // Interp(0, 1) is element (0, 1); bilinear_interpolation(x 0, y 1) is element (1, 0).
  EXPECT_EQ(Gridel(Square, 2, 2)(0, 1), 1.0);
  EXPECT_EQ(bilinear_interpolation(Square, 0, 1), 2.0);
}

TEST(NormalizedGrad, WritesTheInteriorOnly) {
  struct Case {
    const char* Name;
    double (*M)(int r, int c);
    double Want;
  };
  const Case Cases[] = {
      {"constant (norm below 1e-10 becomes 1)", [](int, int) { return 2.5; }, 1.0},
      {"3c", [](int, int c) { return 3.0 * c; }, 6.0},
      {"3c + 4r", [](int r, int c) { return 3.0 * c + 4.0 * r; }, 10.0},
  };
  for (const Case& C : Cases) {
    Gridel G(6, 6);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) G(r, c) = C.M(r, c);
    const Gridel Before = G;
    Gridel Norm = ConstantGrid(6, 6, -7.0);
    G.NormalizedGrad(Norm);
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 6; ++c) {
        const bool Interior = r >= 2 && r <= 3 && c >= 2 && c <= 3;
        EXPECT_EQ(Norm(r, c), Interior ? C.Want : -7.0) << C.Name << " at " << r << ", " << c;
        EXPECT_EQ(G(r, c), Before(r, c));
      }
  }
}

TEST(NormalizedGrad, SmallGridsAndSmallTargets) {
  // A 4 x 4 grid has no interior: nothing is written.
  Gridel Norm = ConstantGrid(4, 4, -7.0);
  ConstantGrid(4, 4, 1.0).NormalizedGrad(Norm);
  EXPECT_TRUE(SameBits(Norm, ConstantGrid(4, 4, -7.0)));
  // A target smaller than the grid gets only the interior points it covers.
  Gridel Small = ConstantGrid(3, 4, -7.0);
  ConstantGrid(6, 6, 1.0).NormalizedGrad(Small);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(Small(r, c), (r == 2 && (c == 2 || c == 3)) ? 1.0 : -7.0) << r << ", " << c;
}

// The sequence rand() yields in a fresh process, from a helper program.
std::vector<long> FreshRandDraws(int N) {
  const RunResult Run = RunIn(".", VIEWS_RAND_DRAWS, {std::to_string(N)});
  std::vector<long> Draws;
  if (Run.Status != 0) return Draws;
  std::istringstream Out(Run.Out);
  long v;
  while (Out >> v) Draws.push_back(v);
  return Draws;
}

// Each case runs in a fresh process (death-test child re-executing this test), so AddNoise
// meets rand() at the start of its sequence; the exit code says whether grid and draws matched.
TEST(AddNoise, DrawsFromAFreshGeneratorInElementOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<long> Seq = FreshRandDraws(64);
  ASSERT_EQ(Seq.size(), 64u);
  struct Case {
    double minVal, maxVal, Prob;
    int Consumed;  // draws used on the 3 x 4 grid, -1: count from the sequence
  };
  const Case Cases[] = {
      {-1.0, 2.0, 0.5, -1},  // some elements changed
      {0.0, 1.0, 0.0, 12},   // nothing changed, one draw each
      {0.0, 0.0, 1.0, 24},   // every element gets 0.0, two draws each
      {3.0, 3.0, 2.0, 24},   // every element gets exactly 3
  };
  for (const Case& C : Cases) {
    EXPECT_EXIT(
        {
          Gridel G(3, 4);
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) G(r, c) = r * 10 + c;
          Gridel Want = G;
          G.AddNoise(C.minVal, C.maxVal, C.Prob);
          const long Next = std::rand();
          std::size_t k = 0;
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
              const double Pr = Seq[k++] / 2147483647.0;
              if (C.Prob > Pr)
                Want(r, c) += ((C.maxVal - C.minVal) * Seq[k++]) / 2147483647.0 + C.minVal;
            }
          int Failures = 0;
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
              if (G(r, c) != Want(r, c)) Failures |= 1;
          if (Next != Seq[k]) Failures |= 2;
          if (C.Consumed >= 0 && k != static_cast<std::size_t>(C.Consumed)) Failures |= 4;
          std::exit(Failures);
        },
        ::testing::ExitedWithCode(0), "")
        << "minVal " << C.minVal << " maxVal " << C.maxVal << " Prob " << C.Prob;
  }
}

TEST(AddNoise, ChangedElementsStayWithinTheRange) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Gridel G(8, 8);
        G.AddNoise(0.25, 0.75, 0.5);
        int Changed = 0;
        bool InRange = true;
        for (int r = 0; r < 8; ++r)
          for (int c = 0; c < 8; ++c)
            if (G(r, c) != 0.0) {
              ++Changed;
              InRange = InRange && G(r, c) >= 0.25 && G(r, c) <= 0.75;
            }
        std::exit(InRange && Changed > 0 && Changed < 64 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
