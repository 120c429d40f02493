// The engine on the envelope stencils of real pictures of many shapes (thin, tiny, odd and even
// sides, coarsened to the direct solve or not), against a direct solve; its failure when the
// bound is too small, and the zero right-hand side; the same bytes on any team, also one whose
// threads share a core or one of whose threads is slow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ConfinedTeam.h"
#include "ConvergedEnvelopes.h"
#include "DirectSolve.h"
#include "EnvelopeStencils.h"
#include "FreshDraws.h"
#include "RealPhoto.h"
#include "multigrid/StencilSolver.h"
#include "team_waits.h"

namespace {

// The envelope stencils of the rose read at 210 x 138 (or as Picture says), a Rows x Cols crop
// of it, constrained at its 3 x 3 extrema and at random pixels with probability p.
EnvelopeStencils RoseStencils(int Rows, int Cols, double p, bool Wide,
                              const char* Picture = "rose:[210x138]") {
  const Gridel Signal = RoseCrop(0, 0, Rows, Cols, Picture);
  ExtremumList Mins, Maxs;
  Signal.StationaryPointsStatistical(Mins, Maxs, 1e-5 * Signal.GetDR(), 3, 0);
  Gridel MinMarks(Rows, Cols), MaxMarks(Rows, Cols);
  for (const auto& Q : Mins) MinMarks(Q) = -1.0;
  for (const auto& Q : Maxs) MaxMarks(Q) = 1.0;
  MinMarks(Rows / 2, Cols / 2) = -1.0;  // at least one constraint in each system
  MaxMarks(Rows - 1, Cols - 1) = 1.0;
  return BuildEnvelopeStencils(Signal, MinMarks, MaxMarks, p, p, 1.0, Wide, FreshRandDraws(),
                               nullptr, 1);
}

// The lower system of RoseStencils and its right-hand side (the crop's values on its
// constrained rows). A is a view of S.
struct RoseLowerSystem {
  EnvelopeStencils S;
  multigrid::GridStencil A;
  std::vector<double> b;
  RoseLowerSystem(int Rows, int Cols, double p, const char* Picture = "rose:[210x138]")
      : S(RoseStencils(Rows, Cols, p, false, Picture)),
        A(S.Lower()),
        b(ConstrainedRightHandSide(A, RoseCrop(0, 0, Rows, Cols, Picture))) {}
  RoseLowerSystem(const RoseLowerSystem&) = delete;
  RoseLowerSystem& operator=(const RoseLowerSystem&) = delete;
};

double Largest(const std::vector<double>& x, const std::vector<double>& y) {
  double d = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) d = std::fmax(d, std::fabs(x[i] - y[i]));
  return d;
}

TEST(StencilSolver, EqualsDirectSolveOnEveryShape) {
  struct Case {
    int Rows, Cols;
    double p;
    bool Wide;
  };
  // One pixel; single rows and columns (no coarsening, the band solve alone); two-pixel strips;
  // the smallest coarsened grid; odd and even sides; a crop with few constraints.
  const Case Cases[] = {{1, 1, 0.0, false},    {1, 150, 0.1, false}, {138, 1, 0.1, true},
                        {2, 200, 0.05, false}, {3, 3, 0.0, false},   {33, 47, 0.02, true},
                        {64, 96, 0.0, false},  {97, 131, 0.0, true}, {138, 210, 0.001, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Rows << " x " << C.Cols << ", p " << C.p);
    const Gridel Signal = RoseCrop(0, 0, C.Rows, C.Cols, "rose:[210x138]");
    const EnvelopeStencils S = RoseStencils(C.Rows, C.Cols, C.p, C.Wide);
    // Each system with the row sums as row weights (as the decomposer hands it) and without.
    const multigrid::GridStencil Systems[] = {S.Lower(), S.Upper()};
    for (int k = 0; k < 4; ++k) {
      multigrid::GridStencil A = Systems[k % 2];
      if (k >= 2) A.RowWeights = nullptr;
      SCOPED_TRACE(testing::Message() << "system "
                                      << "AB"[k % 2] << (k >= 2 ? ", unweighted" : ""));
      const std::vector<double> b = ConstrainedRightHandSide(A, Signal);
      std::vector<double> x = b;
      multigrid::SolverOptions Options;
      const multigrid::SolveResult R = multigrid::Solve(A, b.data(), x.data(), Options);
      EXPECT_LE(R.Residual, 1e-9);
      EXPECT_LE(Largest(x, DirectSolve(A, b)), 1e-7);
    }
  }
}

TEST(StencilSolver, SameBytesOnAnyTeamOnOneCoreOrWithASlowThread) {
  // 276 x 420: the finest grid's loops are shared out in 28 pieces.
  const int Rows = 276, Cols = 420;
  const RoseLowerSystem System(Rows, Cols, 0.01, "rose:[420x276]");
  const multigrid::GridStencil& A = System.A;
  const std::vector<double>& b = System.b;
  auto SolveOn = [&](int Threads) {
    std::vector<double> x = b;
    multigrid::SolverOptions Options;
    Options.Threads = Threads;
    multigrid::Solve(A, b.data(), x.data(), Options);
    return x;
  };
  const std::vector<double> One = SolveOn(1);
  struct Team {
    int Threads;
    bool OneCore;
    int Slow;  // the thread that pauses after each of its pieces, or -1
  };
  // On one core, a team of 8 and a team of 28: the waits at the ends of the loops give the core
  // back after a brief spin.
  const Team Teams[] = {{2, false, -1}, {3, false, -1}, {8, false, -1}, {28, false, -1},
                        {8, true, -1},  {28, true, -1}, {8, false, 3}};
  for (const Team& T : Teams) {
    SCOPED_TRACE(testing::Message() << T.Threads << " threads" << (T.OneCore ? " on one core" : "")
                                    << (T.Slow >= 0 ? ", one slow" : ""));
    sparse_detail::slowThreadForTesting.microseconds = 300;
    sparse_detail::slowThreadForTesting.thread = T.Slow;
    std::unique_ptr<ConfinedTeam> Confined;
    if (T.OneCore) Confined.reset(new ConfinedTeam(T.Threads, 1));
    const std::vector<double> Many = SolveOn(T.Threads);
    sparse_detail::slowThreadForTesting.thread = -1;
    EXPECT_EQ(std::memcmp(Many.data(), One.data(), One.size() * sizeof(double)), 0);
  }
}

TEST(StencilSolver, FailsWithItsIterationsWhenTheBoundIsReached) {
  const RoseLowerSystem System(97, 131, 0.0);
  const multigrid::GridStencil& A = System.A;
  const std::vector<double>& b = System.b;
  std::vector<double> x = b;
  multigrid::SolverOptions Options;
  Options.MaxIterations = 1;
  Options.Tolerance = 1e-15;
  try {
    multigrid::Solve(A, b.data(), x.data(), Options);
    FAIL() << "no failure";
  } catch (const multigrid::SolveFailure& E) {
    EXPECT_EQ(E.Iterations(), 1);
    EXPECT_GT(E.Residual(), 1e-15);
    EXPECT_NE(std::string(E.what()).find("after 1 iterations"), std::string::npos) << E.what();
  }
}

TEST(StencilSolver, TheCallBeforeTheSetupAndEachIterationChangesNothingAndCanStopTheSolve) {
  const RoseLowerSystem System(138, 210, 0.001);
  const multigrid::GridStencil& A = System.A;
  const std::vector<double>& b = System.b;
  std::vector<double> plain = b;
  const multigrid::SolveResult R = multigrid::Solve(A, b.data(), plain.data(), {});
  ASSERT_GT(R.Iterations, 3);

  std::vector<double> polled = b;
  multigrid::SolverOptions Options;
  int Calls = 0;
  Options.BeforeIteration = [&] { ++Calls; };
  EXPECT_EQ(multigrid::Solve(A, b.data(), polled.data(), Options).Iterations, R.Iterations);
  EXPECT_GE(Calls, R.Iterations);
  EXPECT_EQ(polled, plain);

  struct Stop {};
  Calls = 0;
  Options.BeforeIteration = [&] {
    if (++Calls == 3) throw Stop();
  };
  polled = b;
  EXPECT_THROW(multigrid::Solve(A, b.data(), polled.data(), Options), Stop);
  EXPECT_EQ(Calls, 3);
}

TEST(StencilSolver, ZeroRightHandSideGivesZero) {
  const EnvelopeStencils S = RoseStencils(33, 47, 0.1, false);
  const multigrid::GridStencil A = S.Upper();
  const std::vector<double> b(A.Size(), 0.0);
  std::vector<double> x(A.Size(), 5.0);
  const multigrid::SolveResult R = multigrid::Solve(A, b.data(), x.data(), {});
  EXPECT_EQ(R.Iterations, 0);
  EXPECT_EQ(Largest(x, b), 0.0);
}

}  // namespace
