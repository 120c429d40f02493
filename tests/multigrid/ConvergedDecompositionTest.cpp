// Decompositions with the converged solver: every envelope is the direct solution of its system,
// the modes are those of a decomposition whose envelopes are all direct solves, every envelope
// lies within the range of its constraint values, and the bytes are those of one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ConvergedEnvelopes.h"
#include "DirectSolve.h"
#include "EMDecomposer2D.h"
#include "EnvelopeStencils.h"
#include "FitErrors.h"
#include "FreeCores.h"
#include "FreshDraws.h"
#include "RealPhoto.h"

namespace {

std::vector<Gridel> Decompose(const Gridel& Input, int Modes,
                              const FitState::SolveInspector& Inspect = nullptr, int Threads = 1) {
  FitState State(FreshRandDraws());
  State.UseThreads(ThreadCount(Threads));
  State.ProgressTo(nullptr);
  State.SolveWith(EnvelopeSolver::Converged);
  State.InspectSolvesWith(Inspect);
  EMDecomposer2D Engine(State);
  Engine.RunDecomposition(Input, Modes);
  return Engine.Modes;
}

// 96 x 64 of the rose read larger, and a constant picture with one bright dot.
struct Picture {
  const char* Name;
  Gridel Input;
};

std::vector<Picture> SmallPictures() {
  Gridel Dot(48, 40);
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 40; ++c) Dot(r, c) = std::log(0.1 + 0.4);
  Dot(20, 13) = std::log(0.1 + 1.0);
  return {{"rose crop 96 x 64", RoseCrop(30, 40, 64, 96, "rose:[210x138]")},
          {"constant with one dot", Dot}};
}

TEST(ConvergedDecomposition, EnvelopesAndModesAreThoseOfDirectSolves) {
  for (const Picture& P : SmallPictures()) {
    SCOPED_TRACE(P.Name);
    int Systems = 0;
    const auto Compare = [&](const EnvelopeStencils& S, const Gridel& Signal, bool Lower,
                             std::vector<double>& x) {
      ++Systems;
      const multigrid::GridStencil A = Lower ? S.Lower() : S.Upper();
      const std::vector<double> Exact = DirectSolve(A, ConstrainedRightHandSide(A, Signal));
      double Off = 0.0;
      for (std::size_t i = 0; i < Exact.size(); ++i)
        Off = std::fmax(Off, std::fabs(x[i] - Exact[i]));
      EXPECT_LE(Off, 1e-7) << "system " << Systems;
    };
    const std::vector<Gridel> Converged = Decompose(P.Input, 3, Compare);
    EXPECT_EQ(Systems, 12);

    const auto Replace = [](const EnvelopeStencils& S, const Gridel& Signal, bool Lower,
                            std::vector<double>& x) {
      const multigrid::GridStencil A = Lower ? S.Lower() : S.Upper();
      x = DirectSolve(A, ConstrainedRightHandSide(A, Signal));
    };
    const std::vector<Gridel> Direct = Decompose(P.Input, 3, Replace);
    ASSERT_EQ(Converged.size(), Direct.size());
    for (std::size_t m = 0; m < Direct.size(); ++m)
      for (int r = 0; r < P.Input.NRows(); ++r)
        for (int c = 0; c < P.Input.NCols(); ++c)
          ASSERT_NEAR(Converged[m](r, c), Direct[m](r, c), 1e-6) << "mode " << m;
  }
}

TEST(ConvergedDecomposition, EnvelopesKeepToTheRangeOfTheirConstraints) {
  // Crops of the rose at two readings; the larger one with its busy petals and flat background.
  const Gridel Crops[] = {RoseCrop(0, 0, 46, 70), RoseCrop(7, 11, 97, 131, "rose:[210x138]")};
  for (const Gridel& Input : Crops) {
    int Systems = 0;
    const auto Check = [&](const EnvelopeStencils& S, const Gridel& Signal, bool Lower,
                           std::vector<double>& x) {
      ++Systems;
      const multigrid::GridStencil A = Lower ? S.Lower() : S.Upper();
      double Low = INFINITY, High = -INFINITY;
      for (int r = 0; r < Signal.NRows(); ++r)
        for (int c = 0; c < Signal.NCols(); ++c)
          if (A.IsIdentity(static_cast<std::size_t>(r) * Signal.NCols() + c)) {
            Low = std::fmin(Low, Signal(r, c));
            High = std::fmax(High, Signal(r, c));
          }
      const double Slack = 1e-8 * (High - Low + 1.0);
      for (double v : x) {
        ASSERT_GE(v, Low - Slack) << "system " << Systems;
        ASSERT_LE(v, High + Slack) << "system " << Systems;
      }
    };
    Decompose(Input, 4, Check);
    EXPECT_EQ(Systems, 16);
  }
}

TEST(ConvergedDecomposition, ASolveThatMissesItsBoundNamesTheModeAndSift) {
  FitState State(FreshRandDraws());
  State.ProgressTo(nullptr);
  State.SolveWith(EnvelopeSolver::Converged);
  State.BoundIterations(1);
  EMDecomposer2D Engine(State);
  try {
    Engine.RunDecomposition(RoseCrop(0, 0, 46, 70), 2);
    FAIL() << "no failure";
  } catch (const ModeNotConverged& E) {
    const std::string What = E.what();
    EXPECT_EQ(What.rfind("in sift 1 of mode 1 of 2, the converged solver failed on the lower "
                         "envelope: the solve reached a relative residual of ",
                         0),
              0u)
        << What;
    EXPECT_NE(What.find(" after 1 iterations, not 1e-09"), std::string::npos) << What;
  }
}

TEST(ConvergedDecomposition, SameBytesOnAnyNumberOfThreads) {
  // Large enough for the finest grid's loops to be shared out on the team.
  const Gridel Input = RoseCrop(20, 40, 128, 192, "rose:[280x184]");
  // Each count as given, however busy the machine that runs the tests.
  IgnoreOtherWorkForTesting(true);
  std::vector<Gridel> One;
  for (int Threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(testing::Message() << Threads << " threads");
    const std::vector<Gridel> Modes = Decompose(Input, 2, nullptr, Threads);
    if (One.empty()) {
      One = Modes;
      continue;
    }
    ASSERT_EQ(Modes.size(), One.size());
    for (std::size_t m = 0; m < Modes.size(); ++m)
      for (int r = 0; r < Input.NRows(); ++r)
        ASSERT_EQ(std::memcmp(&Modes[m](r, 0), &One[m](r, 0), Input.NCols() * sizeof(double)), 0)
            << "mode " << m << ", row " << r;
  }
  IgnoreOtherWorkForTesting(false);
}

}  // namespace
