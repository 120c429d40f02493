// The decomposer's solver (coordinate or compressed-row matrix, compressed-row
// ILU(0), CG) gives the bytes of the single-threaded coordinate solve with 1,
// 2, 3 and 8 threads: iterate, final residual,
// iteration count and result, on the envelope systems of a real photo crop
// (extrema as constraints, and random constraints too), stopped by the
// iteration limit and by convergence; and on entries stored out of row order.
// The work goes to whichever thread is free, so the same holds when one
// thread is made slow and when the team has more threads than cores.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CG.h"
#include "CompRow_Mat_double.h"
#include "ConfinedTeam.h"
#include "Coord_Mat_double.h"
#include "ILUPreconditioner_double.h"
#include "NHLSOpt.h"
#include "RealPhoto.h"
#include "envelope_system.h"
#include "row_patterns.h"
#include "team_waits.h"
#include "triangular_schedule.h"

namespace {

// While it lives, thread `thread` of every team pauses after each step or
// piece it computes.
class SlowThread {
 public:
  SlowThread(int thread, int microseconds) {
    sparse_detail::slowThreadForTesting.microseconds = microseconds;
    sparse_detail::slowThreadForTesting.thread = thread;
  }
  ~SlowThread() { sparse_detail::slowThreadForTesting.thread = -1; }
};

struct Outcome {
  int result = 0;
  int iterations = 0;
  double residual = 0;
  std::vector<double> x;
};

// Solves from x = 0 with `threads` threads, the matrix in coordinates or in compressed rows.
Outcome Solve(const EnvelopeSystem& s, int threads, int maxIter, double tol,
              bool compressed = false) {
  std::vector<int> r = s.r, c = s.c;
  std::vector<double> v = s.v;
  const int n = static_cast<int>(s.b.size());
  const Coord_Mat_double A(n, n, static_cast<int>(v.size()), v.data(), r.data(), c.data(), 0);
  const CompRow_ILUPreconditioner_double M{CompRow_Mat_double(A)};
  const MV_Vector_double b(const_cast<double*>(s.b.data()), n);
  MV_Vector_double x(n, 0.0);
  Outcome o;
  o.iterations = maxIter;
  o.residual = tol;
  if (compressed) {
    o.result = CG(CompRow_Mat_double(A), x, b, M, o.iterations, o.residual, ThreadCount(threads));
  } else {
    o.result = CG(A, x, b, M, o.iterations, o.residual, ThreadCount(threads));
  }
  o.x.assign(&x(0), &x(0) + n);
  return o;
}

// The envelope systems of a real photo crop as the fitting builds them: its
// minima and maxima (window 3) as constraints, and with pRandom > 0 every pixel
// also constrained with that probability, from draws of a fixed seed.
EnvelopeSystem FitSystem(const Gridel& signal, bool upper, double pRandom, unsigned seed) {
  const int rows = signal.NRows(), cols = signal.NCols(), n = rows * cols;
  ExtremumList mins, maxs;
  signal.StationaryPointsStatistical(mins, maxs, 1e-5 * signal.GetDR(), 3, 0);
  Gridel minMarks(rows, cols), maxMarks(rows, cols);
  for (const auto& p : mins) minMarks(p.first, p.second) = -1.0;
  for (const auto& p : maxs) maxMarks(p.first, p.second) = 1.0;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> draws(2 * static_cast<std::size_t>(n));
  for (double& d : draws) d = u(gen);
  EnvelopeSystems both = BuildEnvelopeSystems(signal, minMarks, maxMarks, pRandom, pRandom, 1.0,
                                              false, &draws, nullptr);
  EnvelopeTriplets& t = upper ? both.B : both.A;
  const MV_Vector_double& b = upper ? both.bB : both.bA;
  EnvelopeSystem sys;
  sys.rows = rows;
  sys.cols = cols;
  sys.r = std::move(t.Rows);
  sys.c = std::move(t.Cols);
  sys.v = std::move(t.Vals);
  sys.b.assign(&b(0), &b(0) + n);
  sys.constrained = static_cast<int>((upper ? maxs : mins).size());
  return sys;
}

// The same entries stored in a shuffled order (products then add every row's
// terms in that order, so the rows must not be split across threads).
EnvelopeSystem Shuffled(const EnvelopeSystem& s, unsigned seed) {
  std::vector<std::size_t> order(s.v.size());
  for (std::size_t e = 0; e < order.size(); e++) order[e] = e;
  std::shuffle(order.begin(), order.end(), std::mt19937(seed));
  EnvelopeSystem t = s;
  for (std::size_t e = 0; e < order.size(); e++) {
    t.r[e] = s.r[order[e]];
    t.c[e] = s.c[order[e]];
    t.v[e] = s.v[order[e]];
  }
  return t;
}

struct Case {
  const char* name;
  std::function<EnvelopeSystem()> system;
  int maxIter;
  double tol;
  int expectedResult;  // 0: stops by convergence, 1: at the iteration limit
};

TEST(ParallelSolveTest, EveryThreadCountGivesTheBytesOfOneThread) {
  // The rose photo read at three times its size (210 x 138): big enough that the solver runs
  // on 8 threads.
  const Gridel crop = RoseCrop(5, 41, 128, 128, "rose:[210x138]");
  ASSERT_EQ(crop.NRows() * crop.NCols(), 8 * 2048);
  const EnvelopeSystem lower = FitSystem(crop, false, 0.0, 1);
  const EnvelopeSystem upper = FitSystem(crop, true, 0.0, 1);
  const EnvelopeSystem lowerRandom = FitSystem(crop, false, 0.2, 7);
  const EnvelopeSystem upperRandom = FitSystem(crop, true, 0.2, 8);
  const EnvelopeSystem logo = BuildEnvelopeSystem("logo:", 128);
  ASSERT_GT(lower.constrained, 0);
  ASSERT_GT(upper.constrained, 0);
  const Case cases[] = {
      {"rose: crop, lower, iteration limit", [&] { return lower; }, 25, 1e-12, 1},
      {"rose: crop, lower, converges", [&] { return lower; }, 100, 5e-2, 0},
      {"rose: crop, upper, converges", [&] { return upper; }, 100, 1e-2, 0},
      {"rose: crop, random constraints, lower, iteration limit", [&] { return lowerRandom; }, 5,
       1e-12, 1},
      {"rose: crop, random constraints, upper, converges", [&] { return upperRandom; }, 100, 1e-4,
       0},
      {"logo: minima, 3 iterations", [&] { return logo; }, 3, 1e-6, 1},
      {"logo: minima, 1 iteration", [&] { return logo; }, 1, 1e-6, 1},
      {"logo: entries out of row order", [&] { return Shuffled(logo, 3); }, 100, 5e-2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const EnvelopeSystem s = k.system();
    // The solver gives each thread at least 2048 rows.
    ASSERT_GE(s.b.size(), 8u * 2048);
    const Outcome one = Solve(s, 1, k.maxIter, k.tol);
    EXPECT_EQ(one.result, k.expectedResult);
    if (k.expectedResult == 0) {
      EXPECT_GT(one.iterations, 3);
    }
    for (int threads : {1, 2, 3, 8}) {
      for (bool compressed : {false, true}) {
        if (threads == 1 && !compressed) continue;
        SCOPED_TRACE(std::to_string(threads) +
                     (compressed ? " threads, compressed rows" : " threads"));
        const Outcome many = Solve(s, threads, k.maxIter, k.tol, compressed);
        EXPECT_EQ(many.result, one.result);
        EXPECT_EQ(many.iterations, one.iterations);
        EXPECT_EQ(std::memcmp(&many.residual, &one.residual, sizeof(double)), 0);
        ASSERT_EQ(many.x.size(), one.x.size());
        EXPECT_EQ(std::memcmp(many.x.data(), one.x.data(), one.x.size() * sizeof(double)), 0);
      }
    }
  }
}

TEST(ParallelSolveTest, ACallBeforeEachIterationChangesNoBitAndWhatItThrowsEndsTheSolve) {
  const Gridel crop = RoseCrop(5, 41, 128, 128, "rose:[210x138]");
  const EnvelopeSystem s = FitSystem(crop, false, 0.0, 1);
  const int n = static_cast<int>(s.b.size());
  std::vector<int> r = s.r, c = s.c;
  std::vector<double> v = s.v;
  const CompRow_Mat_double A(
      Coord_Mat_double(n, n, static_cast<int>(v.size()), v.data(), r.data(), c.data(), 0));
  const CompRow_ILUPreconditioner_double M{A};
  const MV_Vector_double b(const_cast<double*>(s.b.data()), n);
  const int limit = 25;
  const Outcome plain = Solve(s, 1, limit, 1e-12, true);
  struct Stop {};
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    // Called before each of the 25 iterations; the iterates are those without the calls.
    int calls = 0;
    MV_Vector_double x(n, 0.0);
    int iterations = limit;
    double residual = 1e-12;
    EXPECT_EQ(CG(A, x, b, M, iterations, residual, ThreadCount(threads), [&] { ++calls; }), 1);
    EXPECT_EQ(calls, limit);
    EXPECT_EQ(std::memcmp(&x(0), plain.x.data(), n * sizeof(double)), 0);
    // Its fifth call throws: the solve ends there, with the exception.
    calls = 0;
    MV_Vector_double y(n, 0.0);
    iterations = limit;
    residual = 1e-12;
    EXPECT_THROW(CG(A, y, b, M, iterations, residual, ThreadCount(threads),
                    [&] {
                      if (++calls == 5) throw Stop();
                    }),
                 Stop);
    EXPECT_EQ(calls, 5);
  }
}

TEST(ParallelSolveTest, SlowThreadsAndTooFewCoresGiveTheBytesOfOneThread) {
  const Gridel crop = RoseCrop(5, 41, 128, 128, "rose:[210x138]");
  const EnvelopeSystem upper = FitSystem(crop, true, 0.0, 1);
  const EnvelopeSystem logo = BuildEnvelopeSystem("logo:", 128);
  const Case cases[] = {
      {"rose: crop, upper, converges", [&] { return upper; }, 100, 1e-2, 0},
      {"logo: minima, 3 iterations", [&] { return logo; }, 3, 1e-6, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const EnvelopeSystem s = k.system();
    const Outcome one = Solve(s, 1, k.maxIter, k.tol);
    struct Team {
      int threads, slow;
      bool oversubscribed;
    } teams[] = {{2, 0, false}, {3, 1, false}, {8, 7, false}, {3, -1, true}, {8, 2, true}};
    for (const Team& team : teams) {
      SCOPED_TRACE(std::to_string(team.threads) + " threads, thread " + std::to_string(team.slow) +
                   " slow" + (team.oversubscribed ? ", on two cores" : ""));
      const SlowThread slow(team.slow, 40);
      std::unique_ptr<ConfinedTeam> confined;
      if (team.oversubscribed) confined.reset(new ConfinedTeam(team.threads, 2));
      const Outcome many = Solve(s, team.threads, k.maxIter, k.tol, true);
      EXPECT_EQ(many.result, one.result);
      EXPECT_EQ(many.iterations, one.iterations);
      EXPECT_EQ(std::memcmp(&many.residual, &one.residual, sizeof(double)), 0);
      ASSERT_EQ(many.x.size(), one.x.size());
      EXPECT_EQ(std::memcmp(many.x.data(), one.x.data(), one.x.size() * sizeof(double)), 0);
    }
  }
}

// A random triangular pattern in compressed rows: every row reads up to 6 rows below it (forward)
// or above it (backward, after its diagonal), near ones and far ones, some rows none at all.
struct Triangle {
  std::vector<int> ptr, ind;
  std::vector<double> val;
};

Triangle RandomTriangle(unsigned seed, int n, bool upper) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> v(-0.4, 0.4);
  Triangle t;
  t.ptr.push_back(0);
  for (int k = 0; k < n; k++) {
    if (upper) {
      t.ind.push_back(k);
      t.val.push_back(1.5 + v(gen));
    }
    const int reach = upper ? n - 1 - k : k;
    const int count = reach > 0 ? static_cast<int>(gen() % 7) : 0;
    std::vector<int> cols;
    for (int c = 0; c < count; c++) {
      const int d = 1 + static_cast<int>(gen() % (c % 2 ? reach : (reach < 80 ? reach : 80)));
      cols.push_back(upper ? k + d : k - d);
    }
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    for (int c : cols) {
      t.ind.push_back(c);
      t.val.push_back(v(gen));
    }
    t.ptr.push_back(static_cast<int>(t.ind.size()));
  }
  return t;
}

// The solve of one row as the solver forms it: the sum in stored order, then the right-hand
// element minus the sum (divided by the diagonal, the first entry of a backward row).
void SolveRow(const Triangle& t, bool upper, std::vector<double>& y, int k) {
  const int first = t.ptr[k] + (upper ? 1 : 0);
  double sum = 0.0;
  for (int e = first; e < t.ptr[k + 1]; e++) sum += t.val[e] * y[t.ind[e]];
  y[k] = upper ? (y[k] - sum) / t.val[t.ptr[k]] : y[k] - sum;
}

// The factors of a real picture's envelope system: a 9-point stencil, where the schedule takes
// the picture rows in groups of four.
Triangle Factor(const CompRow_ILUPreconditioner_double& M, bool upper) {
  const MV_Vector_int& ptr = upper ? M.u_rowptr() : M.l_rowptr();
  const MV_Vector_int& ind = upper ? M.u_colind() : M.l_colind();
  const MV_Vector_double& val = upper ? M.u_val() : M.l_val();
  Triangle t;
  t.ptr.assign(&ptr(0), &ptr(0) + ptr.size());
  t.ind.assign(&ind(0), &ind(0) + ind.size());
  t.val.assign(&val(0), &val(0) + val.size());
  return t;
}

TEST(ParallelSolveTest, ScheduledTriangularSolvesGiveTheSequentialBytes) {
  const EnvelopeSystem logo = BuildEnvelopeSystem("logo:", 128);
  const int stencilRows = static_cast<int>(logo.b.size());
  std::vector<int> r = logo.r, c = logo.c;
  std::vector<double> v = logo.v;
  const Coord_Mat_double A(stencilRows, stencilRows, static_cast<int>(v.size()), v.data(), r.data(),
                           c.data(), 0);
  const CompRow_ILUPreconditioner_double M{CompRow_Mat_double(A)};
  struct Pattern {
    const char* name;
    Triangle t;
    bool upper, stencil;
  };
  const Pattern patterns[] = {
      {"irregular, forward", RandomTriangle(12, 5000, false), false, false},
      {"irregular, backward", RandomTriangle(11, 5000, true), true, false},
      {"logo: stencil, forward", Factor(M, false), false, true},
      {"logo: stencil, backward", Factor(M, true), true, true},
  };
  for (const Pattern& pattern : patterns) {
    const Triangle& t = pattern.t;
    const bool upper = pattern.upper;
    const int n = static_cast<int>(t.ptr.size()) - 1;
    std::vector<double> b(n);
    std::mt19937 gen(5);
    for (double& e : b) e = std::uniform_real_distribution<double>(-1.0, 1.0)(gen);
    std::vector<double> one = b;
    if (upper) {
      for (int k = n - 1; k >= 0; k--) SolveRow(t, upper, one, k);
    } else {
      for (int k = 0; k < n; k++) SolveRow(t, upper, one, k);
    }
    // The groups go to whichever thread is free: a slow thread, and threads that share cores,
    // change which thread solves a row.
    struct Team {
      int threads, slow;
      bool oversubscribed;
    } teams[] = {{2, -1, false}, {3, -1, false}, {8, -1, false},
                 {3, 0, false},  {8, 5, false},  {8, 1, true}};
    for (const Team& team : teams) {
      const int threads = team.threads;
      SCOPED_TRACE(std::string(pattern.name) + ", " + std::to_string(threads) + " threads" +
                   (team.slow >= 0 ? ", one slow" : "") +
                   (team.oversubscribed ? ", on two cores" : ""));
      const SlowThread slow(team.slow, 20);
      std::unique_ptr<ConfinedTeam> confined;
      if (team.oversubscribed) confined.reset(new ConfinedTeam(threads, 2));
      // The solver's lines one by one, and in groups of up to four and of up to sixteen, which
      // the 96 lines of the stencil hold for teams small enough to get several groups each.
      for (int lines : {1, 4, 16}) {
        SCOPED_TRACE(std::to_string(lines) + " lines a group at most");
        sparse_detail::TriangularSchedule schedule(n, t.ptr.data(), t.ind.data(), upper, threads,
                                                   lines);
        EXPECT_GT(schedule.Lines(), threads);
        if (pattern.stencil && lines > 1) {
          EXPECT_GT(schedule.LineLag(), 0);
          if (lines == 4) {
            EXPECT_EQ(schedule.LinesPerGroup(), 4);
          } else if (lines == 16) {
            EXPECT_GT(schedule.LinesPerGroup(), threads > 3 ? 3 : 4);
          }
        }
        std::vector<double> many = b;
        int team = 0;
#pragma omp parallel num_threads(threads)
        {
#pragma omp single
          team = omp_get_num_threads();
          if (team == threads) {
            const int me = omp_get_thread_num();
            schedule.Start(me);
#pragma omp barrier
            schedule.Run(me, [&](int k) { SolveRow(t, upper, many, k); });
          }
        }
        ASSERT_EQ(team, threads);
        EXPECT_EQ(std::memcmp(many.data(), one.data(), n * sizeof(double)), 0);
      }
    }
  }
}

// The columns by row pattern name every column of every row, where the rows have few patterns
// (a real picture's stencil) and where they have too many (every row its own distance).
TEST(ParallelSolveTest, RowPatternsGiveTheStoredColumns) {
  const EnvelopeSystem logo = BuildEnvelopeSystem("logo:", 64);
  std::vector<int> r = logo.r, c = logo.c;
  std::vector<double> v = logo.v;
  const int n = static_cast<int>(logo.b.size());
  const CompRow_Mat_double stencil(
      Coord_Mat_double(n, n, static_cast<int>(v.size()), v.data(), r.data(), c.data(), 0));
  std::vector<int> farPtr{0}, farInd;
  for (int k = 0; k < 600; k++) {
    farInd.push_back(k / 2);
    farInd.push_back(k);
    farPtr.push_back(static_cast<int>(farInd.size()));
  }
  struct Pattern {
    const char* name;
    int n;
    const int *ptr, *ind;
    bool byPattern;
  } patterns[] = {
      {"logo: stencil", n, &stencil.row_ptr(0), &stencil.col_ind(0), true},
      {"600 distinct rows", 600, farPtr.data(), farInd.data(), false},
  };
  for (const Pattern& p : patterns) {
    SCOPED_TRACE(p.name);
    const sparse_detail::RowPatterns rows(p.n, p.ptr, p.ind);
    EXPECT_EQ(rows.Empty(), !p.byPattern);
    int wrong = 0;
    for (int k = 0; k < p.n; k++) {
      const sparse_detail::RowColumns col = rows.Row(k, p.ptr[k]);
      for (int e = p.ptr[k]; e < p.ptr[k + 1]; e++) wrong += col[e] != p.ind[e];
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
