// The real sifting engine and envelope fitting on small crops of a real photo.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EMDecomposer2D.h"
#include "Gridel.h"
#include "NHLSOpt.h"
#include "RealPhoto.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(Decomposition, ModesOfARealPhotoAddUpToTheInput) {
  const Gridel Input = RoseCrop(10, 20, 18, 24);
  EMDecomposer2D Engine;
  std::vector<FitReport> Reports;
  CaptureStdout();
  Engine.RunDecomposition(Input, 2, &Reports);
  const std::string Out = GetCapturedStdout();

  ASSERT_EQ(Engine.Modes.size(), 3u);
  for (const Gridel& G : Engine.Modes) {
    ASSERT_EQ(G.NRows(), 18);
    ASSERT_EQ(G.NCols(), 24);
  }
  double Energy = 0.0;
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 24; ++c) {
      double Sum = 0.0;
      for (const Gridel& G : Engine.Modes) Sum += G(r, c);
      EXPECT_NEAR(Sum, Input(r, c), 1e-12);
      Energy += std::fabs(Engine.Modes[0](r, c));
    }
  EXPECT_GT(Energy, 0.0);  // the first mode does hold detail

  // Four fits: windows 3, 3, 5, 5, the statistics window alternating from fit to fit.
  ASSERT_EQ(Reports.size(), 4u);
  const int Windows[4] = {3, 3, 5, 5};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Reports[k].KSize, Windows[k]);
    if (k > 0) {
      EXPECT_NE(Reports[k].WideWindow, Reports[k - 1].WideWindow);
    }
    for (const SolveReport& S : Reports[k].Solves) {
      EXPECT_GT(S.Entries, 0);
      EXPECT_LE(S.Iterations, 195);
      EXPECT_TRUE(std::isfinite(S.Residual));
    }
  }

  // Each fit ends its self-overwriting progress line with one newline.
  std::size_t Progress = 0, Endings = 0;
  for (std::size_t p = Out.find("Computing Weight Matrix"); p != std::string::npos;
       p = Out.find("Computing Weight Matrix", p + 1))
    ++Progress;
  for (std::size_t p = Out.find("\t\t\r\n"); p != std::string::npos;
       p = Out.find("\t\t\r\n", p + 1))
    ++Endings;
  EXPECT_EQ(Progress, 4u * (18 * 24 / 2));  // step 2 below 1000 pixels
  EXPECT_EQ(Endings, 4u);
}

TEST(Decomposition, ThinGridsFollowTheDetector) {
  // One row or one column: the detector finds nothing, every pixel may become a random
  // constraint, and the decomposition still adds up.
  for (const auto& Shape : {std::pair<int, int>{1, 12}, std::pair<int, int>{12, 1}}) {
    Gridel Input(Shape.first, Shape.second);
    for (int i = 0; i < 12; ++i) (Shape.first == 1 ? Input(0, i) : Input(i, 0)) = std::sin(i);
    EMDecomposer2D Engine;
    CaptureStdout();
    Engine.RunDecomposition(Input, 1);
    GetCapturedStdout();
    ASSERT_EQ(Engine.Modes.size(), 2u);
    for (int i = 0; i < 12; ++i) {
      const int r = Shape.first == 1 ? 0 : i, c = Shape.first == 1 ? i : 0;
      EXPECT_NEAR(Engine.Modes[0](r, c) + Engine.Modes[1](r, c), Input(r, c), 1e-12);
    }
  }
}

}  // namespace
